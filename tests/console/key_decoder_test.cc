/*
 * Checks decode_key and skip_paste on byte strings handed to them directly, with no terminal
 * involved. Small builder functions turn a byte string into a row with the expected status, code
 * and length; tables of such rows feed one parameterised test, which compares a field only where
 * the expected status gives it a meaning. A loop then cuts whole sequences at every inner position
 * to check that no prefix passes for a finished one. The paste tests use a table too, and the last
 * one plays the caller: it appends a byte, calls skip_paste, drops what was reported and keeps the
 * rest.
 */
#include "key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Status = KeyDecoding::Status;

// One call of decode_key and what it must return. A row made from a plain literal ends at the
// first zero byte, so an input that holds one needs an explicit std::string, as CtrlAt does.
struct DecodeCase {
  const char* name;
  std::string bytes;
  bool more_may_follow;
  Status status;
  std::int32_t code;    // with Status::key
  // Compared for Status::paste as well: the test leaves it out only for Status::incomplete.
  std::size_t length;   // with Status::key and Status::skip
};

// For input that holds more than the first key, so the length is given apart from the bytes: "ab"
// must yield 'a' with length 1 and leave the b.
DecodeCase key(const char* name, std::string bytes, std::int32_t code, std::size_t length) {
  return {name, std::move(bytes), true, Status::key, code, length};
}

// The bytes of a key that a terminal sends in one go: decoded while more may
// still follow, so a key is recognised the moment its last byte is there.
DecodeCase whole(const char* name, std::string bytes, std::int32_t code) {
  // Taken before the move: arguments are evaluated in no fixed order, so bytes.size() written
  // inside the call could see a string already emptied.
  const std::size_t length = bytes.size();
  return key(name, std::move(bytes), code, length);
}

// The two zeros only fill the row; the test compares neither code nor length when the status is
// incomplete.
DecodeCase waits(const char* name, std::string bytes) {
  return {name, std::move(bytes), true, Status::incomplete, 0, 0};
}

// With `more` true the decoder must give up on the sequence without waiting for a pause. False is
// for sequences cut short: ESC [ 1 ; 5 waits while more may follow, and is skipped as 5 bytes once
// nothing does.
DecodeCase skips(const char* name, std::string bytes, std::size_t length, bool more = true) {
  return {name, std::move(bytes), more, Status::skip, 0, length};
}

// Passes more_may_follow as false, which settles input that would otherwise wait: a lone ESC is
// incomplete in EscAlone, and key 27 with length 1 here.
DecodeCase after_pause(const char* name, std::string bytes, std::int32_t code,
                       std::size_t length) {
  return {name, std::move(bytes), false, Status::key, code, length};
}

// The length covers the start marker alone, 6 bytes for ESC [ 200 ~ and 5 for the form with 0x9B.
// The pasted text after it is the business of skip_paste.
DecodeCase pastes(const char* name, std::string bytes) {
  const std::size_t length = bytes.size();
  return {name, std::move(bytes), true, Status::paste, 0, length};
}

// Holds no state; every table below is instantiated on it under its own prefix, so a row name such
// as Up may return in another table.
class DecodeKeyTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeKeyTest, Decodes) {
  const DecodeCase& c = GetParam();
  const KeyDecoding decoding = decode_key(c.bytes, c.more_may_follow);
  // Fatal, because code and length say nothing useful once the status is wrong.
  ASSERT_EQ(decoding.status, c.status);
  if (c.status == Status::key) {
    EXPECT_EQ(decoding.code, c.code);
  }
  // An incomplete decoding consumes nothing yet, so there is no length to hold it to.
  if (c.status != Status::incomplete) {
    EXPECT_EQ(decoding.length, c.length);
  }
}

// Gives each case its row's name in place of an index. GoogleTest wants these names unique within
// one instantiation and made of letters, digits or underscores.
const auto name_of = [](const auto& test) { return std::string(test.param.name); };

// Codes are the character's value as a signed byte: U+00E8 is 232, and 232 - 256 = -24. Characters
// above 255 become '?'. Where the bytes cannot be UTF-8, the first one is a key by itself and the
// rest stay for the next call: 0xC0 0xAF gives 192 - 256 = -64 with length 1. Literals such as
// "\xc3" "a" are split because a hex escape would otherwise take in the a as another digit.
INSTANTIATE_TEST_SUITE_P(
    Characters, DecodeKeyTest,
    testing::Values(whole("Letter", "a", 97), whole("CtrlC", "\x03", 3),
                    whole("Enter", "\r", 13), whole("Backspace", "\x7f", 127),
                    whole("CtrlAt", std::string(1, '\0'), 0),
                    key("OnlyTheFirstKey", "ab", 'a', 1),
                    whole("UtfTwoBytesLatin", "\xc3\xa8", -24),         // è, U+00E8
                    whole("UtfTwoBytesAbove255", "\xc5\x93", '?'),      // œ, U+0153
                    whole("UtfThreeBytes", "\xe2\x82\xac", '?'),        // €
                    whole("UtfFourBytes", "\xf0\x9f\x98\x80", '?'),     // an emoji
                    whole("UtfNoBreakSpace", "\xc2\xa0", -96),
                    waits("UtfLeadAlone", "\xc3"), waits("UtfThreeCutShort", "\xe2\x82"),
                    after_pause("UtfLeadAloneAfterPause", "\xc3", -61, 1),
                    after_pause("LatinOneByteAfterPause", "\xe8", -24, 1),
                    key("ContinuationAlone", "\xa8", -88, 1),
                    key("LeadThenNoContinuation", "\xc3" "a", -61, 1),
                    key("Overlong", "\xc0\xaf", -64, 1),
                    key("OverlongThreeBytes", "\xe0\x80\xaf", -32, 1),
                    key("Surrogate", "\xed\xa0\x80", -19, 1),
                    key("AboveUnicode", "\xf4\x90\x80\x80", -12, 1),
                    key("NoLeadByte", "\xff", -1, 1)),
    name_of);

// ESC may be a key, the Alt prefix of the next key or the start of a sequence, so it waits until
// the next byte or a pause decides. Alt adds to the length but not to the code: ESC a is 'a' with
// length 2. After a pause ESC [ is read as Alt and '[', but once parameters have followed, as in
// ESC [ 1 ; 5, the whole is skipped instead of becoming a key.
INSTANTIATE_TEST_SUITE_P(
    Escape, DecodeKeyTest,
    testing::Values(waits("EscAlone", "\x1b"),
                    after_pause("EscAloneAfterPause", "\x1b", 27, 1),
                    whole("AltLetter", "\x1b" "a", 'a'),
                    whole("AltEnter", "\x1b\r", 13),
                    whole("AltUtf", "\x1b\xc3\xa8", -24),
                    waits("AltUtfSplit", "\x1b\xc3"),
                    waits("EscEsc", "\x1b\x1b"),
                    after_pause("AltEscAfterPause", "\x1b\x1b", 27, 2),
                    whole("AltUp", "\x1b\x1b[A", 0),
                    after_pause("AltBracketAfterPause", "\x1b[", '[', 2),
                    after_pause("AltOAfterPause", "\x1bO", 'O', 2),
                    waits("SplitAfterBracket", "\x1b["),
                    waits("SplitInParameters", "\x1b[1;5"),
                    waits("SplitBeforeTilde", "\x1b[15"),
                    skips("CutShortAfterPause", "\x1b[1;5", 5, false)),
    name_of);

// Whatever its numbers and letters, a complete control sequence is a key
// without a character.
INSTANTIATE_TEST_SUITE_P(
    EveryControlSequenceIsAKey, DecodeKeyTest,
    testing::Values(whole("Up", "\x1b[A", 0), whole("Down", "\x1b[B", 0),
                    whole("Right", "\x1b[C", 0), whole("Left", "\x1b[D", 0),
                    whole("UpApplicationMode", "\x1bOA", 0),
                    whole("CtrlRight", "\x1b[1;5C", 0), whole("ShiftUp", "\x1b[1;2A", 0),
                    whole("HomeXterm", "\x1b[H", 0), whole("EndXterm", "\x1b[F", 0),
                    whole("HomeApplicationMode", "\x1bOH", 0), whole("EndVt", "\x1b[4~", 0),
                    whole("Insert", "\x1b[2~", 0), whole("ShiftDelete", "\x1b[3;2~", 0),
                    whole("CtrlPageDown", "\x1b[6;5~", 0), whole("F1", "\x1bOP", 0),
                    whole("ShiftF1", "\x1b[1;2P", 0), whole("F5", "\x1b[15~", 0),
                    whole("AltF12", "\x1b[24;3~", 0), whole("ShiftTab", "\x1b[Z", 0),
                    whole("Begin", "\x1b[E", 0),
                    // Tilde keys of any number, and other terminals' final bytes:
                    whole("TildeNine", "\x1b[9~", 0), whole("TildeThirtyFive", "\x1b[35~", 0),
                    whole("TildeSixtyThree", "\x1b[63~", 0), whole("SunKey", "\x1b[224z", 0),
                    whole("AixtermKey", "\x1b[001q", 0),
                    whole("LinuxConsoleKeypadFive", "\x1b[G", 0),
                    whole("ConsoleF2", "\x1b[N", 0), whole("ConsoleF12", "\x1b[X", 0),
                    whole("ConsoleBeyondF12", "\x1b[Y", 0),
                    after_pause("ConsoleF1AfterPause", "\x1b[M", 0, 3),
                    waits("ConsoleF1OrMouse", "\x1b[M"),
                    whole("F1LinuxConsole", "\x1b[[A", 0), whole("F5LinuxConsole", "\x1b[[E", 0),
                    whole("LinuxConsoleOther", "\x1b[[Z", 0),
                    waits("LinuxConsoleSplit", "\x1b[["),
                    after_pause("ConsoleF42AfterPause", "\x1b[[", 0, 3),
                    // xterm's optional modes, intermediate bytes, private markers:
                    whole("CursorKeyWithCount", "\x1b[2A", 0),
                    whole("PrivateMarker", "\x1b[>1;2A", 0),
                    whole("DeviceReportShape", "\x1b[?1;2c", 0),
                    whole("Intermediate", "\x1b[ A", 0), whole("IntermediateAfterNumber", "\x1b[1 q", 0),
                    whole("ManyParameters", "\x1b[1;2;3;4;5;6~", 0),
                    whole("UnknownFinal", "\x1b[99x", 0), whole("Ss3Other", "\x1bOz", 0),
                    whole("Ss3WithModifier", "\x1bO5C", 0),
                    key("FollowedByAKey", "\x1b[99xq", 0, 5)),
    name_of);

// rxvt's Shift, Ctrl and Ctrl+Shift keys end in $, ^ and @; its Shift and
// Ctrl arrows in a lower-case letter.
INSTANTIATE_TEST_SUITE_P(
    Rxvt, DecodeKeyTest,
    testing::Values(whole("ShiftInsert", "\x1b[2$", 0), whole("CtrlHome", "\x1b[7^", 0),
                    whole("CtrlShiftEnd", "\x1b[8@", 0), whole("ShiftF11", "\x1b[23$", 0),
                    whole("ShiftUp", "\x1b[a", 0), whole("CtrlUp", "\x1bOa", 0),
                    waits("SplitBeforeDollar", "\x1b[2")),
    name_of);

// A terminal in 8-bit mode sends CSI and SS3 as the single bytes 0x9B and
// 0x8F; neither starts a UTF-8 character.
INSTANTIATE_TEST_SUITE_P(
    EightBitForms, DecodeKeyTest,
    testing::Values(whole("Up", "\x9b" "A", 0), whole("F5", "\x9b" "15~", 0),
                    whole("CtrlRight", "\x9b" "1;5C", 0), whole("F1", "\x8f" "P", 0),
                    whole("KeypadEnter", "\x8f" "M", 13), whole("ShiftA", "\x9b" "97;2u", 'A'),
                    waits("CsiAlone", "\x9b"), waits("Ss3Alone", "\x8f"),
                    after_pause("CsiAloneAfterPause", "\x9b", -101, 1),
                    pastes("PasteStart", "\x9b" "200~"),
                    skips("MouseReport", "\x9b" "M !!", 5)),
    name_of);

// In all rows but Equals the character is the final byte less 0x40: j is 0x6A and gives 0x2A, the
// star; p is 0x70 and gives 0x30, the zero. X is 0x58 and would give 0x18, so '=' does not follow
// from that rule. Other finals after ESC O, such as P and z in the table above, must still give
// code 0.
INSTANTIATE_TEST_SUITE_P(
    KeypadInApplicationMode, DecodeKeyTest,
    testing::Values(whole("Enter", "\x1bOM", 13), whole("Star", "\x1bOj", '*'),
                    whole("Zero", "\x1bOp", '0'), whole("Nine", "\x1bOy", '9'),
                    whole("Equals", "\x1bOX", '='), whole("Tab", "\x1bOI", '\t')),
    name_of);

// ESC [ c ; m u (fixterms, kitty) and ESC [ 27 ; m ; c ~ (xterm's
// modifyOtherKeys): the character that c makes with the modifiers m - 1
// (1 Shift, 2 Alt, 4 Ctrl).
INSTANTIATE_TEST_SUITE_P(
    FormsThatCarryACharacter, DecodeKeyTest,
    testing::Values(whole("Letter", "\x1b[97u", 'a'), whole("ShiftLetter", "\x1b[97;2u", 'A'),
                    whole("CtrlLetter", "\x1b[97;5u", 1), whole("CtrlShiftLetter", "\x1b[97;6u", 1),
                    whole("AltLetter", "\x1b[97;3u", 'a'), whole("CtrlAltLetter", "\x1b[97;7u", 1),
                    whole("CtrlCapital", "\x1b[65;5u", 1),
                    whole("CtrlBracket", "\x1b[91;5u", 27), whole("CtrlAt", "\x1b[64;5u", 0),
                    whole("CtrlUnderscore", "\x1b[95;5u", 31),
                    whole("CtrlDigitUnchanged", "\x1b[49;5u", '1'),
                    whole("ShiftedCodeReported", "\x1b[49:33;2u", '!'),
                    whole("ShiftedAndBaseReported", "\x1b[97:65:97;2u", 'A'),
                    whole("Enter", "\x1b[13u", 13), whole("CtrlEnter", "\x1b[13;5u", 13),
                    whole("Tab", "\x1b[9u", 9), whole("ShiftTab", "\x1b[9;2u", 0),
                    whole("Backspace", "\x1b[127u", 127), whole("Esc", "\x1b[27u", 27),
                    whole("KeyRepeat", "\x1b[97;1:2u", 'a'),
                    whole("PrivateUseKey", "\x1b[57399u", 0),
                    whole("AccentedE", "\x1b[232u", -24), whole("Euro", "\x1b[8364u", '?'),
                    whole("ModifyOtherKeysCtrlLetter", "\x1b[27;5;97~", 1),
                    whole("ModifyOtherKeysShiftLetter", "\x1b[27;2;97~", 'A'),
                    whole("ModifyOtherKeysCtrlEnter", "\x1b[27;5;13~", 13),
                    whole("ModifyOtherKeysShiftTab", "\x1b[27;2;9~", 0)),
    name_of);

// What a terminal sends of its own accord is skipped whole, and so is a
// sequence that breaks off; the byte that breaks it starts the next key.
INSTANTIATE_TEST_SUITE_P(
    NotKeys, DecodeKeyTest,
    testing::Values(skips("MouseReportX10", "\x1b[M !!q", 6),
                    waits("MouseReportX10Split", "\x1b[M !"),
                    skips("MouseReportX10CutShort", "\x1b[M !", 5, false),
                    skips("MouseReportSgrPress", "\x1b[<0;10;5M", 10),
                    skips("MouseReportSgrRelease", "\x1b[<0;10;5m", 10),
                    skips("MouseReportUrxvt", "\x1b[32;10;5Mq", 10),
                    skips("FocusIn", "\x1b[I", 3), skips("FocusOut", "\x1b[O", 3),
                    skips("KeyRelease", "\x1b[97;1:3u", 9),
                    skips("ArrowRelease", "\x1b[1;1:3A", 8),
                    skips("PasteEndAlone", "\x1b[201~", 6),
                    pastes("PasteStart", "\x1b[200~"),
                    skips("BrokenByControl", "\x1b[1\x03", 3),
                    skips("BrokenByEsc", "\x1b[1\x1b[A", 3),
                    skips("LinuxConsoleBroken", "\x1b[[\x03", 3),
                    skips("NeverEnding", "\x1b[" + std::string(30, '1'), 32, true)),
    name_of);

// Fed one byte at a time, as the terminal delivers them, every prefix of a key
// waits for more and the whole of it is the key.
TEST(DecodeKeyTest, ASequenceSplitAnywhereIsOneKey) {
  // Each literal becomes a std::string up to its first zero byte, which is harmless here since
  // none of them contains one.
  for (const std::string bytes : {"\x1b[1;5C", "\x1b[15~", "\x1bOP", "\xf0\x9f\x98\x80",
                                  "\x1b[97;2u", "\x9b" "15~", "\x1b[2$", "\x1b[<0;10;5M"}) {
    // Runs from one byte to one short of the whole: for the 5 bytes of ESC [ 15 ~ the cuts are 1
    // to 4. Empty input is not tried.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      EXPECT_EQ(decode_key(bytes.substr(0, cut), true).status, Status::incomplete)
          << testing::PrintToString(bytes) << " cut at " << cut;
    }
    // More may still follow here too, so the last byte alone must complete the sequence, without
    // the help of a pause.
    const KeyDecoding whole_key = decode_key(bytes, true);
    // Not compared with Status::key, because the last sequence in the list is a mouse report,
    // which is complete but skipped.
    EXPECT_NE(whole_key.status, Status::incomplete);
    EXPECT_EQ(whole_key.length, bytes.size());
  }
}

// One call of skip_paste on text that comes after a paste's start marker, and the result expected
// from it.
struct PasteCase {
  const char* name;
  std::string bytes;
  bool ended;
  // Bytes the caller may drop. With the end found, its marker counts too: 5 for hello and 6 for
  // ESC [ 201 ~ make 11. Without it, a tail that may begin the marker is left out: hello ESC [ 20
  // is 9 bytes, of which 5 go and 4 stay.
  std::size_t length;
};

class SkipPasteTest : public testing::TestWithParam<PasteCase> {};

TEST_P(SkipPasteTest, DropsThePasteUpToItsEnd) {
  const PasteSkip skipped = skip_paste(GetParam().bytes);
  EXPECT_EQ(skipped.ended, GetParam().ended);
  EXPECT_EQ(skipped.length, GetParam().length);
}

// ESC [ 202 ~ departs from the end marker at its last digit, so all 6 bytes are text and nothing
// is held back. A start marker inside the paste does not nest: 6 + 1 + 6 = 13 bytes, and the first
// end marker closes it.
INSTANTIATE_TEST_SUITE_P(
    Table, SkipPasteTest,
    testing::Values(PasteCase{"EndThenKey", "hello\x1b[201~z", true, 11},
                    PasteCase{"EightBitEnd", "hello\x9b" "201~z", true, 10},
                    PasteCase{"NoEndYet", "hello", false, 5},
                    PasteCase{"KeepsWhatMayBeginTheEnd", "hello\x1b[20", false, 5},
                    PasteCase{"KeepsAnEsc", "\x1b", false, 0},
                    PasteCase{"NotTheEnd", "\x1b[202~", false, 6},
                    PasteCase{"StartInsideIsText", "\x1b[200~x\x1b[201~", true, 13}),
    name_of);

// However long the paste, it is skipped with a handful of bytes held, and
// exactly up to its end.
TEST(SkipPasteTest, APasteOfAnyLengthNeedsNoBuffer) {
  std::string paste;
  // Near misses of both end markers: one broken off by another ESC, one with a further digit where
  // the ~ should be, one in the 8-bit form broken by a space. A round is 20 bytes, so the paste is
  // 40000 bytes long.
  for (int i = 0; i < 2000; ++i) paste += "text \x1b[20\x1b[2010~\x9b" "20 ";
  const std::string bytes = paste + "\x1b[201~" + "z";
  std::string held;
  std::size_t next = 0;
  for (bool ended = false; !ended;) {
    // Stops the test if the end is never reported; the loop would otherwise read beyond the
    // string.
    ASSERT_LT(next, bytes.size());
    held += bytes[next++];
    // What was not dropped is passed again with one byte more, so a marker spread over several
    // calls is still seen whole.
    const PasteSkip skipped = skip_paste(held);
    // erase quietly limits a count that is too large, so a length beyond the held bytes would go
    // unnoticed without this check.
    ASSERT_LE(skipped.length, held.size());
    held.erase(0, skipped.length);
    // The longer end marker has 6 bytes, so at most 5 can be an unfinished beginning of it.
    ASSERT_LT(held.size(), 6u);
    ended = skipped.ended;
  }
  EXPECT_EQ(next, bytes.size() - 1);  // the z is left for the key after the paste
  EXPECT_EQ(held, "");
}

}  // namespace
