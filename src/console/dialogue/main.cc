// somma-frazioni: asks for three fractions, shows the least common multiple of
// their reduced denominators and their sum over it, then waits for one key and
// exits with that key's code.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <variant>

#include "console/dialogue/fraction_input.h"
#include "console/dialogue/sum.h"
#include "console/terminal/terminal.h"

namespace {

constexpr int kRefused = 1;

// Writes to standard output as printf does and flushes it; false when that failed.
[[gnu::format(printf, 1, 2)]] bool write_out(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int written = std::vprintf(format, arguments);
  va_end(arguments);
  return written >= 0 && std::fflush(stdout) == 0;
}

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
  return write_out("%d / %d", numerator, denominator);
}

}  // namespace

int main() {
  // Every character is on the screen before the key wait.
  if (output_is_terminal()) std::setvbuf(stdout, nullptr, _IONBF, 0);
  // Standard input through its own stream buffer, which reports a failed read
  // as an error rather than as the end of the input.
  std::ios::sync_with_stdio(false);

  if (!write_out("Fornisci 3 frazioni da sommare (num  den):\n")) return refuse_failed_write();

  const FractionInput input = read_fractions(std::cin);
  if (const auto* error = std::get_if<InputError>(&input)) return refuse(describe(*error));

  // Everything is computed and checked before the first result is written, so
  // a refused input leaves only the prompt on standard output.
  const SumOutcome outcome = add_over_common_denominator(std::get<0>(input));
  if (const auto* error = std::get_if<SumError>(&outcome)) return refuse(describe(*error));
  const auto& sum = std::get<SumOverCommonDenominator>(outcome);

  if (!write_out("L' m.c.m. delle frazioni e': %d\n", sum.common_denominator) ||
      !write_out("La frazione risultante e':  ") ||
      !write_fraction(sum.numerator, sum.common_denominator)) {
    return refuse_failed_write();
  }
  return wait_for_key();
}
