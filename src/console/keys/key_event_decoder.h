// Turning the key events of a Windows console into key codes. Pure: the
// events are plain values here, so every rule is tested on any platform.
#pragma once

#include <cstdint>
#include <optional>

// What the console reports of one key going down or up.
struct KeyEvent {
  bool key_down;               // a press, else a release
  std::uint16_t virtual_key;   // the key's virtual-key code (0x25 for the left arrow)
  char16_t character;          // the UTF-16 unit that the key makes, 0 for none
  std::uint32_t control_keys;  // the console's modifier flags (kShift, kLeftAlt, ...)
};

// The modifier flags of KeyEvent::control_keys, as the console gives them.
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;

// The alt key's virtual-key code: its release carries the character typed
// on the keypad while it was held (Alt+0232 for è).
inline constexpr std::uint16_t kAltKey = 0x12;

// The code of the key that `event` completes, or nothing when it completes
// none and the wait goes on.
//
// A key that makes a character gives that character's code as a signed 8-bit
// value (è -24), or 63 ('?') beyond U+00FF; a character of two UTF-16 units
// is one key, given by its second unit. A control character that comes with
// Shift, Ctrl or Alt is the table's, where the table has the key in that
// column (Shift+Tab 0 and Ctrl+Backspace 127, whatever character the console
// reports for them). A key without a character is looked
// up in the table of known keys, in the column that the modifiers choose (Alt
// before Ctrl before Shift, else the plain one): an extended key (arrows,
// Home, End, Page Up and Down, Insert, Delete, F1 to F24, the keypad's 5
// without Num Lock) gives 0, a plain code is given as it is (Ctrl+Backspace
// 127, Esc 27); a key that is not in the table, or has no code in the chosen
// column (a modifier alone, Caps Lock, Num Lock), gives nothing. Releases
// give nothing, but that of Alt with a character typed on the keypad.
std::optional<std::int32_t> decode_key_event(const KeyEvent& event);
