// somma-frazioni: asks for three fractions, shows the least common multiple of
// their reduced denominators and their sum over it, then waits for one key and
// exits with that key's code. Its only arguments are --help and --version.

#include <algorithm>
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
#include "console/terminal/page.h"
#include "console/terminal/terminal.h"

namespace {

constexpr int kRefused = 1;

// Whether a printf that returned `printed`, and the flush of standard output
// after it, succeeded. Each printf has its format written out where it is
// called, so that the compiler checks it and, with no floating point in it,
// links a printf without floating point (4 KB less in the web program).
bool written_out(int printed) { return printed >= 0 && std::fflush(stdout) == 0; }

// What a refusal does with the input at the terminal that the program has
// not read: once values are refused, the rest of what was pasted with them
// is dropped, as it would be lines for the shell.
enum class Unread { left, dropped };

// Says why the input is refused. In a window that closes with the program,
// the message stays on the screen until a key, whatever key it is.
int refuse(const std::string& message, Unread unread = Unread::left) {
  std::fprintf(stderr, "%s\n", message.c_str());
  if (unread == Unread::dropped) drop_unread_input();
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

// The code point and the length of the UTF-8 character at the start of
// `text`; the length 0 where no well-formed character starts (a byte that
// leads none, a continuation missing, an overlong form, a surrogate, a value
// past U+10FFFF).
struct Utf8Character {
  char32_t code_point;
  std::size_t length;
};

Utf8Character first_character(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                             : lead >= 0xe0 && lead <= 0xef ? 3
                             : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                            : 0;
  if (length == 0 || text.size() < length) return {0, 0};
  // The second byte's range rules out overlong forms (E0, F0), surrogates
  // (ED) and values past U+10FFFF (F4).
  const unsigned char low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
  if (byte(1) < low || byte(1) > high) return {0, 0};
  char32_t code_point = lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {0, 0};
    code_point = code_point << 6 | (byte(i) & 0x3fu);
  }
  return {code_point, length};
}

// The controls that change how the text around them is shown, though they
// show nothing themselves: the marks and embeddings of bidirectional text.
bool reorders_text(char32_t c) {
  return c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The argument as it can be shown on a terminal that it must not change:
// every byte that is no part of a well-formed UTF-8 character, and the
// control characters (C0, DEL, C1), as byte escapes (\e, \a, \x9b, \xc2\x9b);
// the bidirectional controls as \u202E; every other character as it is.
std::string visible(std::string_view argument) {
  // `value` in `count` hexadecimal digits, from `digits`.
  const auto hex = [](unsigned value, int count, std::string_view digits) {
    std::string text;
    for (int shift = 4 * (count - 1); shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xf];
    return text;
  };
  std::string shown;
  while (!argument.empty()) {
    const auto [c, length] = first_character(argument);
    const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
    if (length > 0 && reorders_text(c)) {
      shown += "\\u" + hex(c, 4, "0123456789ABCDEF");
    } else if (length > 0 && !control) {
      shown.append(argument.substr(0, length));
    } else {
      for (const char byte : argument.substr(0, std::max<std::size_t>(length, 1))) {
        const auto value = static_cast<unsigned char>(byte);
        shown += value == 0x1b ? "\\e" : value == 0x07 ? "\\a" : "\\x" + hex(value, 2, "0123456789abcdef");
      }
    }
    argument.remove_prefix(std::max<std::size_t>(length, 1));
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
  if (const auto* error = std::get_if<InputError>(&input)) return refuse(describe(*error), Unread::dropped);

  // Everything is computed and checked before the first result is written, so
  // a refused input leaves only the prompt on standard output.
  const SumOutcome outcome = add_over_common_denominator(std::get<0>(input));
  if (const auto* error = std::get_if<SumError>(&outcome)) return refuse(describe(*error), Unread::dropped);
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
