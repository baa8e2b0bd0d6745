// Reading the three fractions that the user enters: six signed decimal
// integers, numerator then denominator of each fraction in turn.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "arithmetic/fraction.h"
#include "console/terminal/input.h"

// Why the six values could not be read, and at which of them.
struct InputError {
  enum class Kind {
    not_an_integer,    // no decimal digit after the optional sign, or what cannot end a number after them
    slash,             // a slash between it and the next number: 1/2
    end_of_input,      // the input ended before the value began
    read_failure,      // reading the input failed
    out_of_range,      // outside the signed 32-bit range
    zero_denominator,  // a denominator that is zero
  };
  Kind kind;
  int value_index;  // 0 to 5: numerator of the first fraction, its denominator, ...
};

using FractionInput = std::variant<std::array<Fraction, 3>, InputError>;

// Reads six integers the way formatted extraction reads an int: white space
// (line ends included) is skipped, then an optional '+' or '-' and decimal
// digits are taken, and the character that ends a number stays in the input.
// There is no base prefix: 010 is ten, and 0x1A is no integer. A value that
// has something glued to it that cannot end a number (6x, 6.5, 6/7) is
// refused as that value, but for a sign, which begins the next value (2-3).
// Stops at the first value that is missing, malformed, out of range or a
// zero denominator.
FractionInput read_fractions(Input& input);

// One line of Italian, in plain ASCII, that tells the user what is wrong and
// with which value; it starts with "Errore: " and has no line end.
std::string describe(InputError error);
