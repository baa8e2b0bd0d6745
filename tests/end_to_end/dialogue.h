// The program's texts, as the tests expect them.
#pragma once

#include <string>

inline const std::string kPrompt = "Fornisci 3 frazioni da sommare (num  den):";

// The two lines of results; the second has no line end.
inline std::string results(int common_denominator, int numerator) {
  return "L' m.c.m. delle frazioni e': " + std::to_string(common_denominator) +
         "\nLa frazione risultante e':  " + std::to_string(numerator) + " / " +
         std::to_string(common_denominator);
}
