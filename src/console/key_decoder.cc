#include "key_decoder.h"

#include <array>

namespace {

using Status = KeyDecoding::Status;

constexpr unsigned char kEscape = 0x1b;

KeyDecoding key(std::int32_t code, std::size_t length) { return {Status::key, code, length}; }
KeyDecoding skip(std::size_t length) { return {Status::skip, 0, length}; }
KeyDecoding incomplete() { return {Status::incomplete, 0, 0}; }

// What bytes that stop short of a whole sequence amount to: nothing yet while
// more may come, else the sequence as decided by `decided`.
KeyDecoding cut_short(bool more_may_follow, KeyDecoding decided) {
  return more_may_follow ? incomplete() : decided;
}

unsigned char byte_at(std::string_view bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[index]);
}

// A character's code: its code point as a signed 8-bit value, or '?' when the
// code point does not fit in 8 bits.
std::int32_t character_code(std::uint32_t code_point) {
  if (code_point > 0xff) return '?';
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(code_point));
}

// ---- characters ------------------------------------------------------------

KeyDecoding decode_character(std::string_view bytes, bool more_may_follow) {
  const unsigned char lead = byte_at(bytes, 0);
  const KeyDecoding lead_alone = key(character_code(lead), 1);
  if (lead < 0x80) return lead_alone;

  // The ranges of the second byte exclude overlong forms, surrogates and code
  // points above U+10FFFF, so every sequence accepted is valid UTF-8.
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code_point = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code_point = lead & 0x0fu;
    if (lead == 0xe0) second_low = 0xa0;
    if (lead == 0xed) second_high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code_point = lead & 0x07u;
    if (lead == 0xf0) second_low = 0x90;
    if (lead == 0xf4) second_high = 0x8f;
  } else {
    return lead_alone;
  }

  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return cut_short(more_may_follow, lead_alone);
    const unsigned char next = byte_at(bytes, i);
    const unsigned char low = i == 1 ? second_low : 0x80;
    const unsigned char high = i == 1 ? second_high : 0xbf;
    if (next < low || next > high) return lead_alone;
    code_point = code_point << 6 | (next & 0x3fu);
  }
  return key(character_code(code_point), length);
}

// ---- escape sequences ------------------------------------------------------

// The numbers of a sequence's parameter bytes, "1;5" for instance. Empty
// fields are 0; the first and the modifier default to 1 when absent or 0.
struct Parameters {
  static constexpr std::size_t kMost = 4;
  std::array<std::int32_t, kMost> values{};
  std::size_t count = 0;
  bool valid = true;  // only digits and ';', and at most kMost fields

  std::int32_t first() const { return count > 0 && values[0] != 0 ? values[0] : 1; }
  std::int32_t modifier() const { return count > 1 && values[1] != 0 ? values[1] : 1; }
};

Parameters parse_parameters(std::string_view text) {
  Parameters parameters;
  if (text.empty()) return parameters;
  parameters.count = 1;
  for (const char c : text) {
    if (c == ';') {
      if (parameters.count == Parameters::kMost) parameters.valid = false;
      if (!parameters.valid) break;
      ++parameters.count;
    } else if (c >= '0' && c <= '9') {
      std::int32_t& value = parameters.values[parameters.count - 1];
      if (value < 1000000) value = value * 10 + (c - '0');
    } else {
      parameters.valid = false;  // a private marker such as '?' or '<'
      break;
    }
  }
  return parameters;
}

// At most the key's number and an xterm modifier, 1 + (1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta, ...).
bool has_modifier_form(const Parameters& parameters) {
  return parameters.count <= 2 && parameters.modifier() <= 255;
}

// The numbers of ESC [ n ~: Home, Insert, Delete, End, Page Up, Page Down,
// Home and End again (rxvt), F1 to F12 and Shift+F1 to F8 (F13 to F20).
bool is_tilde_key(std::int32_t number) {
  switch (number) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
    case 11: case 12: case 13: case 14: case 15:
    case 17: case 18: case 19: case 20: case 21:
    case 23: case 24: case 25: case 26: case 28: case 29:
    case 31: case 32: case 33: case 34:
      return true;
    default:
      return false;
  }
}

// Keys of the keypad in application mode, ESC O j to ESC O y: their characters.
constexpr std::string_view kKeypadCharacters = "*+,-./0123456789";

// ESC [ parameters final: arrows A-D, Begin E, End F, Home H, F1-F4 P-S
// (xterm with modifiers), Shift+Tab Z, rxvt's Shift+arrows a-d, and ESC [ n ~
// (with rxvt's ^ $ @ for Ctrl, Shift, Ctrl+Shift). Also the forms that carry
// a character code: ESC [ 27 ; m ; c ~ (xterm's modifyOtherKeys) and
// ESC [ c ; m u.
KeyDecoding lookup_csi(const Parameters& parameters, unsigned char final_byte,
                       std::size_t length) {
  if (!parameters.valid) return skip(length);
  switch (final_byte) {
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'H':
    case 'P': case 'Q': case 'R': case 'S': case 'Z':
      if (parameters.first() == 1 && has_modifier_form(parameters)) return key(0, length);
      return skip(length);
    case 'a': case 'b': case 'c': case 'd':
      return parameters.count == 0 ? key(0, length) : skip(length);
    case '~':
      if (parameters.count == 3 && parameters.values[0] == 27 && parameters.values[2] > 0) {
        return key(character_code(static_cast<std::uint32_t>(parameters.values[2])), length);
      }
      [[fallthrough]];
    case '^': case '$': case '@':
      if (is_tilde_key(parameters.first()) && has_modifier_form(parameters)) {
        return key(0, length);
      }
      return skip(length);
    case 'u':
      if (parameters.count >= 1 && parameters.values[0] > 0 && has_modifier_form(parameters)) {
        return key(character_code(static_cast<std::uint32_t>(parameters.values[0])), length);
      }
      return skip(length);
    default:
      return skip(length);
  }
}

// ESC O parameters final: arrows, Begin, End, Home, F1-F4, rxvt's Ctrl+arrows,
// and the keypad in application mode (Enter, Tab, '=' and j-y).
KeyDecoding lookup_ss3(const Parameters& parameters, unsigned char final_byte,
                       std::size_t length) {
  if (!parameters.valid || !has_modifier_form(parameters)) return skip(length);
  switch (final_byte) {
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'H':
    case 'P': case 'Q': case 'R': case 'S':
    case 'a': case 'b': case 'c': case 'd':
      return key(0, length);
    case 'M':
      return key('\r', length);
    case 'I':
      return key('\t', length);
    case 'X':
      return key('=', length);
    default:
      if (final_byte >= 'j' && final_byte <= 'y') {
        return key(kKeypadCharacters[final_byte - 'j'], length);
      }
      return skip(length);
  }
}

bool is_parameter_byte(unsigned char c) { return c >= 0x30 && c <= 0x3f; }
bool is_intermediate_byte(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool is_final_byte(unsigned char c) { return c >= 0x40 && c <= 0x7e; }

// ESC [ ... and ESC O ...: parameters, then intermediates (ESC [ only), then
// one final byte. A byte that fits none of these breaks the sequence off: what
// came before it is dropped, and the byte itself starts the next key.
KeyDecoding decode_sequence(std::string_view bytes, bool more_may_follow, bool is_csi) {
  std::size_t i = 2;
  while (i < bytes.size() && is_parameter_byte(byte_at(bytes, i))) ++i;
  const std::size_t parameters_end = i;
  while (is_csi && i < bytes.size() && is_intermediate_byte(byte_at(bytes, i))) ++i;
  if (i == bytes.size()) return cut_short(more_may_follow, skip(bytes.size()));
  const unsigned char final_byte = byte_at(bytes, i);
  if (!is_final_byte(final_byte)) return skip(i);
  const std::size_t length = i + 1;
  if (i != parameters_end) return skip(length);

  const Parameters parameters = parse_parameters(bytes.substr(2, parameters_end - 2));
  return is_csi ? lookup_csi(parameters, final_byte, length)
                : lookup_ss3(parameters, final_byte, length);
}

KeyDecoding decode_csi(std::string_view bytes, bool more_may_follow) {
  if (bytes.size() == 2) return cut_short(more_may_follow, key('[', 2));  // Alt+[
  const unsigned char third = byte_at(bytes, 2);
  if (third == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (bytes.size() == 3) return cut_short(more_may_follow, skip(3));
    const unsigned char fourth = byte_at(bytes, 3);
    return fourth >= 'A' && fourth <= 'E' ? key(0, 4) : skip(4);
  }
  if (third == 'M') {
    // A mouse report, ESC [ M and three bytes: an event that is no key.
    constexpr std::size_t kMouseReport = 6;
    if (bytes.size() < kMouseReport) return cut_short(more_may_follow, skip(bytes.size()));
    return skip(kMouseReport);
  }
  return decode_sequence(bytes, more_may_follow, true);
}

KeyDecoding decode_ss3(std::string_view bytes, bool more_may_follow) {
  if (bytes.size() == 2) return cut_short(more_may_follow, key('O', 2));  // Alt+O
  return decode_sequence(bytes, more_may_follow, false);
}

KeyDecoding decode_any(std::string_view bytes, bool more_may_follow);

KeyDecoding decode_escape(std::string_view bytes, bool more_may_follow) {
  if (bytes.size() == 1) return cut_short(more_may_follow, key(kEscape, 1));
  if (bytes[1] == '[') return decode_csi(bytes, more_may_follow);
  if (bytes[1] == 'O') return decode_ss3(bytes, more_may_follow);

  // Alt with the key that follows: that key's code, one byte longer.
  KeyDecoding alt = decode_any(bytes.substr(1), more_may_follow);
  if (alt.status != Status::incomplete) ++alt.length;
  return alt;
}

KeyDecoding decode_any(std::string_view bytes, bool more_may_follow) {
  if (byte_at(bytes, 0) == kEscape) return decode_escape(bytes, more_may_follow);
  return decode_character(bytes, more_may_follow);
}

}  // namespace

KeyDecoding decode_key(std::string_view bytes, bool more_may_follow) {
  if (bytes.empty()) return incomplete();
  // No key is this long: what has not ended by now is decided as it stands.
  if (bytes.size() >= kLongestKeySequence) more_may_follow = false;
  return decode_any(bytes, more_may_follow);
}
