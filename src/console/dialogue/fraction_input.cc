#include "console/dialogue/fraction_input.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The characters are listed here, so the result does not depend on the locale as std::isspace
// does.
bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

struct ReadValue {
  std::optional<std::int32_t> value;  // empty when the read failed
  InputError::Kind failure;           // why, when it failed
};

// What follows a number at once where only white space, the end or the sign
// that begins the next number may (6x, 6.5): the number is not an integer;
// and a slash before another number (1/2) is a fraction typed as written.
InputError::Kind glued_to_a_number(Input& input) {
  if (peek_byte(input) != '/') return InputError::Kind::not_an_integer;
  take_byte(input);
  if (peek_byte(input) == '+' || peek_byte(input) == '-') take_byte(input);
  return is_digit(peek_byte(input)) ? InputError::Kind::slash : InputError::Kind::not_an_integer;
}

ReadValue read_integer(Input& input) {
  int c = peek_byte(input);
  while (is_space(c)) {
    take_byte(input);
    c = peek_byte(input);
  }
  if (c == kReadFailure) return {std::nullopt, InputError::Kind::read_failure};
  if (c == kEndOfInput) return {std::nullopt, InputError::Kind::end_of_input};

  const bool negative = c == '-';
  if (c == '+' || c == '-') {
    take_byte(input);
    c = peek_byte(input);
  }
  if (!is_digit(c)) {
    return {std::nullopt, c == kReadFailure ? InputError::Kind::read_failure : InputError::Kind::not_an_integer};
  }

  // The magnitude is capped just above what -2147483648 needs, so that every
  // digit of a long number is still consumed without the sum overflowing.
  constexpr std::int64_t cap = std::int64_t{1} << 32;
  std::int64_t magnitude = 0;
  while (is_digit(c)) {
    magnitude = std::min(cap, magnitude * 10 + (c - '0'));
    take_byte(input);
    c = peek_byte(input);
  }
  if (c == kReadFailure) return {std::nullopt, InputError::Kind::read_failure};

  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return {std::nullopt, InputError::Kind::out_of_range};
  }
  // White space and the end end a number, and so does a sign, which begins
  // the next one.
  if (!is_space(c) && c != kEndOfInput && c != '+' && c != '-') return {std::nullopt, glued_to_a_number(input)};
  return {static_cast<std::int32_t>(value), {}};
}

}  // namespace

FractionInput read_fractions(Input& input) {
  std::array<std::int32_t, 6> values{};
  for (std::size_t index = 0; index < values.size(); ++index) {
    const ReadValue read = read_integer(input);
    if (!read.value) return InputError{read.failure, static_cast<int>(index)};
    const bool is_denominator = index % 2 == 1;
    if (is_denominator && *read.value == 0) {
      return InputError{InputError::Kind::zero_denominator, static_cast<int>(index)};
    }
    values[index] = *read.value;
  }
  return std::array<Fraction, 3>{Fraction{values[0], values[1]}, Fraction{values[2], values[3]},
                                 Fraction{values[4], values[5]}};
}

std::string describe(InputError error) {
  static const char* const ordinals[] = {"prima", "seconda", "terza"};
  const std::string value = std::string(error.value_index % 2 == 0 ? "numeratore" : "denominatore") +
                            " della " + ordinals[error.value_index / 2] + " frazione";
  switch (error.kind) {
    case InputError::Kind::not_an_integer:
      return "Errore: il " + value + " non e' un numero intero.";
    case InputError::Kind::slash:
      return "Errore: il " + value +
             " e' seguito da una barra: scrivi numeratore e denominatore separati da uno spazio (1 2, non 1/2).";
    case InputError::Kind::end_of_input:
      return "Errore: l'input e' finito prima del " + value + ".";
    case InputError::Kind::read_failure:
      return "Errore: lettura dell'input non riuscita (" + value + ").";
    case InputError::Kind::out_of_range:
      return "Errore: il " + value + " e' fuori dall'intervallo da -2147483648 a 2147483647.";
    case InputError::Kind::zero_denominator:
      return "Errore: il " + value + " e' zero.";
  }
  return "Errore: input non valido.";
}
