// The code that a key with a character gives, on every terminal.
#pragma once

#include <cstdint>

// The character's code point as a signed 8-bit value (è, U+00E8, gives -24),
// or 63 ('?') when the code point does not fit in 8 bits.
inline std::int32_t character_code(std::uint32_t code_point) {
  if (code_point > 0xff) return '?';
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(code_point));
}
