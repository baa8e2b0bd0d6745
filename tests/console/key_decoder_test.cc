#include "key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Status = KeyDecoding::Status;

struct DecodeCase {
  const char* name;
  std::string bytes;
  bool more_may_follow;
  Status status;
  std::int32_t code;    // with Status::key
  std::size_t length;   // with Status::key and Status::skip
};

DecodeCase key(const char* name, std::string bytes, std::int32_t code, std::size_t length) {
  return {name, std::move(bytes), true, Status::key, code, length};
}

// The bytes of a key that a terminal sends in one go: decoded while more may
// still follow, so a key is recognised the moment its last byte is there.
DecodeCase whole(const char* name, std::string bytes, std::int32_t code) {
  const std::size_t length = bytes.size();
  return key(name, std::move(bytes), code, length);
}

DecodeCase waits(const char* name, std::string bytes) {
  return {name, std::move(bytes), true, Status::incomplete, 0, 0};
}

DecodeCase skips(const char* name, std::string bytes, std::size_t length, bool more = true) {
  return {name, std::move(bytes), more, Status::skip, 0, length};
}

DecodeCase after_pause(const char* name, std::string bytes, std::int32_t code,
                       std::size_t length) {
  return {name, std::move(bytes), false, Status::key, code, length};
}

class DecodeKeyTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeKeyTest, Decodes) {
  const DecodeCase& c = GetParam();
  const KeyDecoding decoding = decode_key(c.bytes, c.more_may_follow);
  ASSERT_EQ(decoding.status, c.status);
  if (c.status == Status::key) {
    EXPECT_EQ(decoding.code, c.code);
  }
  if (c.status != Status::incomplete) {
    EXPECT_EQ(decoding.length, c.length);
  }
}

const auto name_of = [](const auto& test) { return std::string(test.param.name); };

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

INSTANTIATE_TEST_SUITE_P(
    KeysWithoutACharacter, DecodeKeyTest,
    testing::Values(whole("Up", "\x1b[A", 0), whole("Down", "\x1b[B", 0),
                    whole("Right", "\x1b[C", 0), whole("Left", "\x1b[D", 0),
                    whole("UpApplicationMode", "\x1bOA", 0),
                    whole("CtrlRight", "\x1b[1;5C", 0), whole("ShiftUp", "\x1b[1;2A", 0),
                    whole("HomeXterm", "\x1b[H", 0), whole("EndXterm", "\x1b[F", 0),
                    whole("HomeApplicationMode", "\x1bOH", 0), whole("EndVt", "\x1b[4~", 0),
                    whole("HomeVt", "\x1b[1~", 0), whole("HomeRxvt", "\x1b[7~", 0),
                    whole("CtrlEnd", "\x1b[1;5F", 0), whole("Insert", "\x1b[2~", 0),
                    whole("Delete", "\x1b[3~", 0), whole("ShiftDelete", "\x1b[3;2~", 0),
                    whole("PageUp", "\x1b[5~", 0), whole("CtrlPageDown", "\x1b[6;5~", 0),
                    whole("F1", "\x1bOP", 0), whole("F4", "\x1bOS", 0),
                    whole("ShiftF1", "\x1b[1;2P", 0), whole("F1Vt", "\x1b[11~", 0),
                    whole("F1LinuxConsole", "\x1b[[A", 0), whole("F5LinuxConsole", "\x1b[[E", 0),
                    whole("F5", "\x1b[15~", 0), whole("CtrlF5", "\x1b[15;5~", 0),
                    whole("F10", "\x1b[21~", 0), whole("F12", "\x1b[24~", 0),
                    whole("AltF12", "\x1b[24;3~", 0), whole("ShiftF8Vt", "\x1b[34~", 0),
                    whole("ShiftTab", "\x1b[Z", 0), whole("CtrlInsertRxvt", "\x1b[2^", 0),
                    whole("ShiftUpRxvt", "\x1b[a", 0), whole("CtrlUpRxvt", "\x1bOa", 0),
                    whole("Begin", "\x1b[E", 0)),
    name_of);

INSTANTIATE_TEST_SUITE_P(
    KeysWithAPlainCode, DecodeKeyTest,
    testing::Values(whole("KeypadEnter", "\x1bOM", 13), whole("KeypadStar", "\x1bOj", '*'),
                    whole("KeypadZero", "\x1bOp", '0'), whole("KeypadNine", "\x1bOy", '9'),
                    whole("KeypadEquals", "\x1bOX", '='),
                    whole("ModifyOtherKeysCtrlEnter", "\x1b[27;5;13~", 13),
                    whole("CsiUCtrlA", "\x1b[97;5u", 'a'),
                    whole("CsiUAbove255", "\x1b[8364u", '?')),
    name_of);

INSTANTIATE_TEST_SUITE_P(
    NotKeys, DecodeKeyTest,
    testing::Values(skips("UnknownFinal", "\x1b[99x", 5), skips("UnknownTilde", "\x1b[99~", 5),
                    skips("UnknownFollowedByKey", "\x1b[99xq", 5),
                    skips("CursorUpFive", "\x1b[5A", 4),
                    skips("PrivateMarker", "\x1b[?1;2c", 7),  // a device report
                    skips("FocusIn", "\x1b[I", 3),
                    skips("Intermediate", "\x1b[1 q", 5),
                    skips("TooManyParameters", "\x1b[1;2;3;4;5~", 12),
                    skips("Ss3Unknown", "\x1bOz", 3),
                    skips("LinuxConsoleUnknown", "\x1b[[Z", 4),
                    skips("MouseReport", "\x1b[M !!q", 6),
                    waits("MouseReportSplit", "\x1b[M !"),
                    skips("BrokenByControl", "\x1b[1\x03", 3),   // Ctrl+C starts the next key
                    skips("BrokenByEsc", "\x1b[1\x1b[A", 3),
                    skips("NeverEnding", "\x1b[" + std::string(30, '1'), 32, true)),
    name_of);

// Fed one byte at a time, as the terminal delivers them, every prefix of a key
// waits for more and the whole of it is the key.
TEST(DecodeKeyTest, ASequenceSplitAnywhereIsOneKey) {
  for (const std::string bytes : {"\x1b[1;5C", "\x1b[15~", "\x1bOP", "\xf0\x9f\x98\x80"}) {
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      EXPECT_EQ(decode_key(bytes.substr(0, cut), true).status, Status::incomplete)
          << testing::PrintToString(bytes) << " cut at " << cut;
    }
    const KeyDecoding whole_key = decode_key(bytes, true);
    EXPECT_EQ(whole_key.status, Status::key);
    EXPECT_EQ(whole_key.length, bytes.size());
  }
}

}  // namespace
