// somma-frazioni: asks for three fractions, shows the least common multiple of
// their reduced denominators and their sum over it, then waits for one key and
// exits with that key's code. Its only arguments are --help and --version.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/dialogue/fraction_input.h"
#include "console/dialogue/sum.h"
#include "console/dialogue/working.h"
#include "console/terminal/terminal.h"

namespace {

constexpr int kRefused = 1;

// Whether a printf that returned `printed`, and the flush of standard output
// after it, succeeded. Each printf has its format written out where it is
// called, so that the compiler checks it and, with no floating point in it,
// links a printf without floating point (4 KB less in the web program).
bool written_out(int printed) { return printed >= 0 && std::fflush(stdout) == 0; }

// Says why the input is refused. In a window that closes with the program,
// the message stays on the screen until a key, whatever key it is.
int refuse(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  if (terminal_closes_at_exit()) {
    std::fprintf(stderr, "Premi un tasto per chiudere la finestra.\n");
    wait_for_key();
  }
  return kRefused;
}

int refuse_failed_write() {
  return refuse("Errore: scrittura sull'output standard non riuscita.");
}

// Writes "numerator / denominator", no line end; false when the write failed.
bool write_fraction(std::int32_t numerator, std::int32_t denominator) {
  return written_out(std::printf("%d / %d", numerator, denominator));
}

constexpr const char* kHelp =
    "Uso: somma-frazioni [--help | --version]\n"
    "\n"
    "Chiede tre frazioni, cioe' sei numeri interi sull'input standard (numeratore e\n"
    "denominatore di ciascuna), riduce ai minimi termini ogni frazione i cui valori\n"
    "sono entrambi almeno 2, mostra il m.c.m. dei denominatori ridotti e la somma\n"
    "scritta su quel denominatore comune, senza ridurla. Poi attende un tasto al\n"
    "terminale ed esce con il codice del tasto.\n"
    "I numeri si possono scrivere al terminale o dare da un file o da una pipe:\n"
    "\n"
    "  printf '1 2 1 3 1 6\\n' | somma-frazioni\n"
    "\n"
    "  -h, --help     mostra questo aiuto ed esce\n"
    "      --version  mostra la versione ed esce\n"
    "\n"
    "Un input rifiutato e' spiegato in una riga sull'errore standard, e lo stato di\n"
    "uscita e' 1. La guida completa e' la pagina di manuale somma-frazioni(1) (su\n"
    "Windows, LEGGIMI.txt).\n";

// The length of the character at the start of `text` when it is a whole
// UTF-8 character and no control character (C0, DEL, C1); else 0.
std::size_t printable_character(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead >= 0x20 && lead < 0x7f) return 1;
  const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                             : lead >= 0xe0 && lead <= 0xef ? 3
                             : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                            : 0;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 0;
  }
  if (lead == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0) return 0;  // U+0080 to U+009F
  return length;
}

// The argument as it can be shown on a terminal that it must not change: its
// control characters and the bytes that are no UTF-8 written as escapes (\e,
// \a, \x9b); every other character as it is.
std::string visible(std::string_view argument) {
  std::string shown;
  while (!argument.empty()) {
    if (const std::size_t length = printable_character(argument); length > 0) {
      shown.append(argument.substr(0, length));
      argument.remove_prefix(length);
      continue;
    }
    const auto byte = static_cast<unsigned char>(argument[0]);
    argument.remove_prefix(1);
    if (byte == 0x1b) {
      shown += "\\e";
    } else if (byte == 0x07) {
      shown += "\\a";
    } else {
      constexpr std::string_view kDigits = "0123456789abcdef";
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0xf];
    }
  }
  return shown;
}

int refuse_argument(std::string_view argument) {
  return refuse("Errore: l'argomento " + visible(argument) +
                " non e' previsto (somma-frazioni --help mostra l'uso).");
}

// What the command line asks for: the help or the version, written here, or
// an argument that is refused; empty without arguments, for the dialogue.
std::optional<int> answer_arguments(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view argument = argv[1];
  const bool help = argument == "--help" || argument == "-h";
  if (!help && argument != "--version") return refuse_argument(argument);
  if (argc > 2) return refuse_argument(argv[2]);
  const bool written = help ? written_out(std::printf("%s", kHelp))
                             : written_out(std::printf("somma-frazioni %s\n", SOMMA_VERSION));
  return written ? 0 : refuse_failed_write();
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = answer_arguments(argc, argv)) return *status;

  // Every character is on the screen before the key wait.
  if (output_is_terminal()) std::setvbuf(stdout, nullptr, _IONBF, 0);

  if (!written_out(std::printf("Fornisci 3 frazioni da sommare (num  den):\n"))) return refuse_failed_write();

  const FractionInput input = read_fractions(standard_input());
  if (const auto* error = std::get_if<InputError>(&input)) return refuse(describe(*error));

  // Everything is computed and checked before the first result is written, so
  // a refused input leaves only the prompt on standard output.
  const SumOutcome outcome = add_over_common_denominator(std::get<0>(input));
  if (const auto* error = std::get_if<SumError>(&outcome)) return refuse(describe(*error));
  const auto& sum = std::get<SumOverCommonDenominator>(outcome);

  if (!written_out(std::printf("L' m.c.m. delle frazioni e': %d\n", sum.common_denominator)) ||
      !written_out(std::printf("La frazione risultante e':  ")) ||
      !write_fraction(sum.numerator, sum.common_denominator)) {
    return refuse_failed_write();
  }
  // Where a page is beside the terminal, it shows how the sum was reached.
  if constexpr (kPageBesideTerminal) show_working(working_as_json(work_out(std::get<0>(input), sum)));
  return wait_for_key();
}
