/*
 * Checks decode_key_event against hand-built KeyEvent values, so no console is needed. A single
 * parameterised test body takes one row at a time and compares the optional it gets back with the
 * row's. The rows are grouped by the path they take through the decoder: events with a character,
 * control characters held with a modifier, events without a character that go to the key table,
 * events that complete no key, and Alt's release carrying a character. A new rule is covered by
 * adding a row to the group whose path it follows.
 */
#include "console/keys/key_event_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/named_rows.h"

namespace {

struct EventCase {
  const char* name;
  KeyEvent event;
  // An empty value differs from 0: Shift+Tab expects 0, a key without a character, while Shift
  // alone expects nothing at all.
  std::optional<std::int32_t> code;  // empty: no key, the wait goes on
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in EventCase's namespace;
// otherwise a failure would show the row as raw bytes.
void PrintTo(const EventCase& row, std::ostream* out) { *out << row.name; }

// The character is given apart from the virtual key, so a row can pair Ctrl+Backspace with 8 or
// with 127, as different consoles do.
KeyEvent press(std::uint16_t virtual_key, char16_t character, std::uint32_t control_keys = 0) {
  // Filled by position, in KeyEvent's member order; the key and the character are both 16 bits
  // wide, so swapping them would still compile.
  return {true, virtual_key, character, control_keys};
}

// Gives a code only for virtual key 0x12 with a nonzero character; with anything else the decoder
// returns before it reaches the table.
KeyEvent release(std::uint16_t virtual_key, char16_t character, std::uint32_t control_keys = 0) {
  return {false, virtual_key, character, control_keys};
}

class DecodeKeyEventTest : public testing::TestWithParam<EventCase> {};

TEST_P(DecodeKeyEventTest, Decodes) {
  EXPECT_EQ(decode_key_event(GetParam().event), GetParam().code);
}


// This flag and the next share no bit with the modifiers 0x0001 to 0x0010, so they must not change
// the column: Esc with Num Lock on still gives the plain 27.
constexpr std::uint32_t kNumLock = 0x0020;
constexpr std::uint32_t kEnhanced = 0x0100;

// A printable character bypasses the table even under modifiers, which keeps AltGr+E a character:
// U+20AC is above U+00FF and gives 63. U+00E8 is 232, and 232 - 256 is -24. Ctrl+C does consult
// the table, finds no row for 'C' and falls back to its character, 3. Of a surrogate pair the
// first half gives nothing and the second '?', so the pair counts as one key.
INSTANTIATE_TEST_SUITE_P(
    Characters, DecodeKeyEventTest,
    testing::Values(EventCase{"Letter", press('A', u'a'), 97},
                    EventCase{"ShiftLetter", press('A', u'A', kShift), 65},
                    EventCase{"CtrlC", press('C', 3, kLeftCtrl), 3},
                    EventCase{"Enter", press(0x0D, u'\r'), 13},
                    EventCase{"AltLetter", press('X', u'x', kLeftAlt), 'x'},
                    EventCase{"AltGrCharacter", press('E', u'\u20ac', kRightAlt | kLeftCtrl), '?'},
                    EventCase{"AccentedE", press(0xBA, u'\u00e8'), -24},
                    EventCase{"Euro", press(0x45, u'\u20ac'), '?'},
                    EventCase{"FirstHalfOfAPair", press(0xE7, u'\xd83d'), std::nullopt},
                    EventCase{"SecondHalfOfAPair", press(0xE7, u'\xde00'), '?'},
                    EventCase{"EscWithItsCharacter", press(0x1B, 27), 27},
                    EventCase{"CtrlBackspaceWithItsCharacter", press(0x08, 127, kLeftCtrl), 127},
                    EventCase{"TabWithItsCharacter", press(0x09, 9), 9},
                    EventCase{"CtrlCWithItsCharacter", press('C', 3, kLeftCtrl), 3}),
    row_name);

// Where a console reports a control character for a key with a modifier, the
// table decides, so that the key gives the same code on every console.
INSTANTIATE_TEST_SUITE_P(
    ControlCharacterWithAModifier, DecodeKeyEventTest,
    testing::Values(EventCase{"ShiftTab", press(0x09, 9, kShift), 0},
                    EventCase{"CtrlBackspaceAsEight", press(0x08, 8, kLeftCtrl), 127},
                    EventCase{"CtrlBackspaceAsDelete", press(0x08, 127, kRightCtrl), 127},
                    EventCase{"AltBackspace", press(0x08, 8, kLeftAlt), 0},
                    EventCase{"ShiftBackspace", press(0x08, 8, kShift), 8},
                    EventCase{"CtrlEnter", press(0x0D, 10, kLeftCtrl), 10},
                    EventCase{"ShiftEnter", press(0x0D, 13, kShift), 13},
                    EventCase{"ShiftEsc", press(0x1B, 27, kShift), 27},
                    EventCase{"CtrlUnderscore", press(0xBD, 31, kLeftCtrl | kShift), 31},
                    EventCase{"CtrlLetterNotInTheTable", press('H', 8, kLeftCtrl), 8}),
    row_name);

// Keys without a character, by the table's columns.
INSTANTIATE_TEST_SUITE_P(
    KeysWithoutACharacter, DecodeKeyEventTest,
    testing::Values(EventCase{"Up", press(0x26, 0, kEnhanced), 0},
                    EventCase{"ShiftLeft", press(0x25, 0, kShift | kEnhanced), 0},
                    EventCase{"CtrlEnd", press(0x23, 0, kRightCtrl | kEnhanced), 0},
                    EventCase{"AltPageDown", press(0x22, 0, kLeftAlt | kEnhanced), 0},
                    EventCase{"Delete", press(0x2E, 0, kEnhanced), 0},
                    EventCase{"F1", press(0x70, 0), 0}, EventCase{"F24", press(0x87, 0), 0},
                    EventCase{"KeypadFiveWithoutNumLock", press(0x0C, 0), 0},
                    EventCase{"CtrlBackspace", press(0x08, 0, kLeftCtrl), 127},
                    EventCase{"AltBackspace", press(0x08, 0, kLeftAlt), 0},
                    EventCase{"Esc", press(0x1B, 0), 27},
                    EventCase{"CtrlTab", press(0x09, 0, kLeftCtrl), 0},
                    EventCase{"CtrlEnter", press(0x0D, 0, kRightCtrl), 10},
                    EventCase{"CtrlAt", press(0x32, 0, kLeftCtrl | kShift), 0},
                    EventCase{"AltBeforeCtrl", press(0x0D, 0, kLeftAlt | kLeftCtrl), 0},
                    EventCase{"CtrlBeforeShift", press(0x08, 0, kLeftCtrl | kShift), 127},
                    EventCase{"NumLockIsNoModifier", press(0x1B, 0, kNumLock), 27}),
    row_name);

// Nothing comes back for different reasons: most presses here have no row in the table, 0x32 has a
// row but no code in its plain column, and Alt's release without a character is refused like other
// releases. A keypad digit under Alt must give nothing, since the character arrives later with
// Alt's release.
INSTANTIATE_TEST_SUITE_P(
    NotKeys, DecodeKeyEventTest,
    testing::Values(EventCase{"ShiftAlone", press(0x10, 0, kShift), std::nullopt},
                    EventCase{"CtrlAlone", press(0x11, 0, kLeftCtrl), std::nullopt},
                    EventCase{"AltAlone", press(0x12, 0, kLeftAlt), std::nullopt},
                    EventCase{"CapsLock", press(0x14, 0), std::nullopt},
                    EventCase{"NumLock", press(0x90, 0, kNumLock), std::nullopt},
                    EventCase{"WindowsKey", press(0x5B, 0, kEnhanced), std::nullopt},
                    EventCase{"NoCodeInTheColumn", press(0x32, 0), std::nullopt},
                    EventCase{"AltWithKeypadDigit", press(0x60, 0, kLeftAlt), std::nullopt},
                    EventCase{"Release", release('A', u'a'), std::nullopt},
                    EventCase{"ReleaseOfUp", release(0x26, 0, kEnhanced), std::nullopt},
                    EventCase{"ReleaseOfAltAlone", release(0x12, 0), std::nullopt}),
    row_name);

// Alt held while digits are typed on the keypad makes a character, which the
// console gives with Alt's release.
INSTANTIATE_TEST_SUITE_P(
    TypedOnTheKeypad, DecodeKeyEventTest,
    testing::Values(EventCase{"AccentedE", release(0x12, u'\u00e8'), -24},
                    EventCase{"Letter", release(0x12, u'a'), 97}),
    row_name);

}  // namespace
