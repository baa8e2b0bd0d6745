#include "console/keys/key_event_decoder.h"

#include <array>

#include "console/keys/key_code.h"

namespace {

// What a key without a character gives in one column of the table.
constexpr std::int16_t kExtended = -1;  // an extended code: the key gives 0
constexpr std::int16_t kNone = -2;      // no code: the key is skipped
constexpr std::int16_t X = kExtended;
constexpr std::int16_t _ = kNone;

struct KeyRow {
  std::uint16_t virtual_key;
  std::int16_t plain, shift, ctrl, alt;  // a plain code (0 to 127), X or _
};

// The keys that can come without a character, by virtual-key code. Any other
// key without one (Shift, Ctrl, Alt or Windows alone, Caps Lock, Num Lock,
// Scroll Lock, Pause) is skipped.
constexpr std::array kKeys = std::to_array<KeyRow>({
    //  virtual key               plain  Shift  Ctrl   Alt
    {0x08 /* Backspace */,          8,     8,     127,   X},
    {0x09 /* Tab */,                9,     X,     X,     X},
    {0x0C /* keypad 5, no Num */,   X,     X,     X,     X},
    {0x0D /* Enter */,              13,    13,    10,    X},
    {0x1B /* Esc */,                27,    27,    27,    27},
    {0x20 /* Space */,              32,    32,    32,    32},
    {0x21 /* Page Up */,            X,     X,     X,     X},
    {0x22 /* Page Down */,          X,     X,     X,     X},
    {0x23 /* End */,                X,     X,     X,     X},
    {0x24 /* Home */,               X,     X,     X,     X},
    {0x25 /* Left */,               X,     X,     X,     X},
    {0x26 /* Up */,                 X,     X,     X,     X},
    {0x27 /* Right */,              X,     X,     X,     X},
    {0x28 /* Down */,               X,     X,     X,     X},
    {0x2D /* Insert */,             X,     X,     X,     X},
    {0x2E /* Delete */,             X,     X,     X,     X},
    {0x32 /* 2, for Ctrl+@ */,      _,     _,     0,     _},
    {0x36 /* 6, for Ctrl+^ */,      _,     _,     30,    _},
    {0xBD /* -, for Ctrl+_ */,      _,     _,     31,    _},
    {0x70 /* F1 */,                 X,     X,     X,     X},
    {0x71 /* F2 */,                 X,     X,     X,     X},
    {0x72 /* F3 */,                 X,     X,     X,     X},
    {0x73 /* F4 */,                 X,     X,     X,     X},
    {0x74 /* F5 */,                 X,     X,     X,     X},
    {0x75 /* F6 */,                 X,     X,     X,     X},
    {0x76 /* F7 */,                 X,     X,     X,     X},
    {0x77 /* F8 */,                 X,     X,     X,     X},
    {0x78 /* F9 */,                 X,     X,     X,     X},
    {0x79 /* F10 */,                X,     X,     X,     X},
    {0x7A /* F11 */,                X,     X,     X,     X},
    {0x7B /* F12 */,                X,     X,     X,     X},
    {0x7C /* F13 */,                X,     X,     X,     X},
    {0x7D /* F14 */,                X,     X,     X,     X},
    {0x7E /* F15 */,                X,     X,     X,     X},
    {0x7F /* F16 */,                X,     X,     X,     X},
    {0x80 /* F17 */,                X,     X,     X,     X},
    {0x81 /* F18 */,                X,     X,     X,     X},
    {0x82 /* F19 */,                X,     X,     X,     X},
    {0x83 /* F20 */,                X,     X,     X,     X},
    {0x84 /* F21 */,                X,     X,     X,     X},
    {0x85 /* F22 */,                X,     X,     X,     X},
    {0x86 /* F23 */,                X,     X,     X,     X},
    {0x87 /* F24 */,                X,     X,     X,     X},
});

std::int16_t column_for(const KeyRow& row, std::uint32_t control_keys) {
  if ((control_keys & (kLeftAlt | kRightAlt)) != 0) return row.alt;
  if ((control_keys & (kLeftCtrl | kRightCtrl)) != 0) return row.ctrl;
  if ((control_keys & kShift) != 0) return row.shift;
  return row.plain;
}

std::optional<std::int32_t> look_up(const KeyEvent& event) {
  for (const KeyRow& row : kKeys) {
    if (row.virtual_key != event.virtual_key) continue;
    const std::int16_t code = column_for(row, event.control_keys);
    if (code == kNone) return std::nullopt;
    return code == kExtended ? 0 : code;
  }
  return std::nullopt;
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }

bool is_control_character(char16_t unit) { return unit < 0x20 || unit == 0x7f; }

constexpr std::uint32_t kModifiers = kShift | kLeftCtrl | kRightCtrl | kLeftAlt | kRightAlt;

}  // namespace

std::optional<std::int32_t> decode_key_event(const KeyEvent& event) {
  const bool typed_on_keypad = !event.key_down && event.virtual_key == kAltKey;
  if (!event.key_down && !(typed_on_keypad && event.character != 0)) return std::nullopt;
  if (event.character == 0) return look_up(event);
  // Consoles differ in the control character they report for a key with a
  // modifier (Ctrl+Backspace as 8 or as 127, Shift+Tab as 9): where the table
  // knows the key with that modifier, it decides.
  if (is_control_character(event.character) && (event.control_keys & kModifiers) != 0) {
    if (const std::optional<std::int32_t> code = look_up(event)) return code;
  }
  // The first half of a character beyond U+FFFF: the key is the second half,
  // whose unit, as every unit beyond U+00FF, gives '?'.
  if (is_high_surrogate(event.character)) return std::nullopt;
  return character_code(event.character);
}
