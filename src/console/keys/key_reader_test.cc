#include "console/keys/key_reader_steps.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/named_rows.h"

namespace {

// The reader's memory is its few fields, whatever it reads.
static_assert(sizeof(KeyReader) <= 128);

// What the key wait makes of `bytes`, fed one by one, when the terminal then
// falls silent: each key as code@n, n the byte that ended it (from 1), each
// thing skipped as skip@n. Where the reader is left waiting for the rest of a
// sequence, the pause runs out and its answer is written @pause; where it is
// left waiting without limit (in a paste), "wait". `pauses_after` lists the
// bytes after which the terminal also falls silent for longer than the pause.
std::string trace(const std::string& bytes, const std::set<std::size_t>& pauses_after = {}) {
  std::string events;
  const auto write = [&](const KeyStep& step, const std::string& where) {
    if (step.kind == KeyStep::Kind::more) return;
    if (!events.empty()) events += ' ';
    events += step.kind == KeyStep::Kind::key ? std::to_string(step.code) : "skip";
    events += '@' + where;
  };
  KeyReader reader;
  KeyStep step{KeyStep::Kind::key, 0, 0};
  const auto pause = [&] {
    if (step.kind != KeyStep::Kind::more || step.wait_ms < 0) return;
    step = pause_ran_out(reader);
    write(step, "pause");
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    step = feed_byte(reader, static_cast<unsigned char>(bytes[i]));
    write(step, std::to_string(i + 1));
    if (pauses_after.count(i + 1) != 0) pause();
  }
  pause();
  if (step.kind == KeyStep::Kind::more) events += events.empty() ? "wait" : " wait";
  return events;
}

struct Row {
  std::string name;
  std::string bytes;
  std::string events;
  std::set<std::size_t> pauses_after = {};
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// The bytes of one key, sent together: the key at their last byte.
Row whole(std::string name, std::string bytes, std::int32_t code) {
  std::string events = std::to_string(code) + '@' + std::to_string(bytes.size());
  return {std::move(name), std::move(bytes), std::move(events), {}};
}

class KeyReaderTest : public testing::TestWithParam<Row> {};

TEST_P(KeyReaderTest, Reads) {
  EXPECT_EQ(trace(GetParam().bytes, GetParam().pauses_after), GetParam().events);
}

const Row kCharacters[] = {
    whole("Letter", "a", 97),
    whole("CtrlC", "\x03", 3),
    whole("Enter", "\r", 13),
    whole("Backspace", "\x7f", 127),
    whole("CtrlAt", std::string(1, '\0'), 0),
    {"TwoKeys", "ab", "97@1 98@2"},
    whole("UtfTwoBytesLatin", "\xc3\xa8", -24),      // è, U+00E8
    whole("UtfTwoBytesAbove255", "\xc5\x93", '?'),   // œ, U+0153
    whole("UtfThreeBytes", "\xe2\x82\xac", '?'),     // €
    whole("UtfFourBytes", "\xf0\x9f\x98\x80", '?'),  // an emoji
    whole("UtfNoBreakSpace", "\xc2\xa0", -96),
    {"UtfLeadAlone", "\xc3", "-61@pause"},
    {"UtfThreeCutShort", "\xe2\x82", "-30@pause"},
    {"LatinOneByte", "\xe8", "-24@pause"},
    {"UtfLateContinuation", "\xc3\xa8", "-61@pause -88@2", {1}},
    {"ContinuationAlone", "\xa8", "-88@1"},
    // A character broken off is dropped whole, with the continuation bytes
    // after it; the first other byte starts the next key.
    {"LeadThenLetters", "\xc3" "ab", "97@2 98@3"},
    {"BrokenByAnArrow", "\xe2\x1b[A", "0@4"},
    {"BrokenByAnotherCharacter", "\xe2\x82\xc3\xa8", "-24@4"},
    {"BrokenThenContinuations", "\xe2\x82\x41", "65@3"},
    {"Overlong", "\xc0\xaf", "-64@1 -81@2"},
    {"OverlongThreeBytes", "\xe0\x80\xaf", "skip@pause"},
    {"OverlongFourBytesThenLetter", "\xf0\x8f\xbf\xbfz", "122@5"},
    whole("NoLeadByte", "\xff", -1),
};
INSTANTIATE_TEST_SUITE_P(Characters, KeyReaderTest, testing::ValuesIn(kCharacters), row_name);

// The ends of each range of UTF-8 bytes, and just past them: the lowest and
// highest lead bytes, and the second byte's range after E0, ED, F0 and F4,
// which rules out overlong forms, surrogates and code points past U+10FFFF.
const Row kUtf8Bounds[] = {
    {"BelowTheLowestLead", "\xc1\xbf", "-63@1 -65@2"},
    whole("LowestTwoBytes", "\xc2\x80", -128),
    whole("HighestTwoBytes", "\xdf\xbf", '?'),
    {"E0BelowItsRange", "\xe0\x9f\xbf", "skip@pause"},
    whole("E0AtItsLowest", "\xe0\xa0\x80", '?'),
    whole("EdAtItsHighest", "\xed\x9f\xbf", '?'),
    {"EdAboveItsRangeASurrogate", "\xed\xa0\x80", "skip@pause"},
    whole("HighestThreeBytes", "\xef\xbf\xbf", '?'),
    {"F0BelowItsRangeOverlong", "\xf0\x8f\xbf\xbf", "skip@pause"},
    whole("F0AtItsLowest", "\xf0\x90\x80\x80", '?'),
    whole("F4AtItsHighest", "\xf4\x8f\xbf\xbf", '?'),
    {"F4AboveItsRangePastUnicode", "\xf4\x90\x80\x80", "skip@pause"},
    {"AboveTheHighestLead", "\xf5\x80", "-11@1 -128@2"},
};
INSTANTIATE_TEST_SUITE_P(Utf8Bounds, KeyReaderTest, testing::ValuesIn(kUtf8Bounds), row_name);

// Esc before a key is Alt with it; Esc alone is a key once the pause runs out.
const Row kEscape[] = {
    {"EscAlone", "\x1b", "27@pause"},
    {"EscThenLateLetter", "\x1b" "a", "27@pause 97@2", {1}},
    whole("AltLetter", "\x1b" "a", 'a'),
    whole("AltEnter", "\x1b\r", 13),
    whole("AltUtf", "\x1b\xc3\xa8", -24),
    {"AltEsc", "\x1b\x1b", "27@pause"},
    whole("AltUp", "\x1b\x1b[A", 0),
    {"AltBracket", "\x1b[", "91@pause"},
    {"AltO", "\x1bO", "79@pause"},
    {"CutShortInParameters", "\x1b[1;5", "skip@pause"},
    {"CutShortBeforeTilde", "\x1b[15", "skip@pause"},
    {"LateFinalByte", "\x1b[15~", "skip@pause 126@5", {4}},
};
INSTANTIATE_TEST_SUITE_P(Escape, KeyReaderTest, testing::ValuesIn(kEscape), row_name);

// Whatever its numbers and letters, a complete control sequence is a key
// without a character.
const Row kControlSequences[] = {
    whole("Up", "\x1b[A", 0),
    whole("UpApplicationMode", "\x1bOA", 0),
    whole("CtrlRight", "\x1b[1;5C", 0),
    whole("ShiftUp", "\x1b[1;2A", 0),
    whole("HomeXterm", "\x1b[H", 0),
    whole("HomeApplicationMode", "\x1bOH", 0),
    whole("EndVt", "\x1b[4~", 0),
    whole("ShiftDelete", "\x1b[3;2~", 0),
    whole("F1", "\x1bOP", 0),
    whole("ShiftF1", "\x1b[1;2P", 0),
    whole("F5", "\x1b[15~", 0),
    whole("AltF12", "\x1b[24;3~", 0),
    whole("ShiftTab", "\x1b[Z", 0),
    whole("TildeSixtyThree", "\x1b[63~", 0),
    whole("AixtermKey", "\x1b[001q", 0),
    whole("LinuxConsoleKeypadFive", "\x1b[G", 0),
    whole("ConsoleF12", "\x1b[X", 0),
    {"ConsoleF1", "\x1b[M", "0@pause"},
    whole("F1LinuxConsole", "\x1b[[A", 0),
    whole("F5LinuxConsole", "\x1b[[E", 0),
    {"ConsoleF42", "\x1b[[", "0@pause"},
    whole("CursorKeyWithCount", "\x1b[2A", 0),
    whole("PrivateMarker", "\x1b[>1;2A", 0),
    whole("ManyParameters", "\x1b[1;2;3;4;5;6~", 0),
    whole("Ss3WithModifier", "\x1bO5C", 0),
    {"FollowedByAKey", "\x1b[99xq", "0@5 113@6"},
    // The ends of each range of bytes in the grammar, and just past them: each
    // sequence read whole, a key or, in a form that no key sends, skipped.
    whole("LowestParameterByte", "\x1b[0A", 0),
    {"HighestParameterByte", "\x1b[?A", "skip@4"},
    whole("LowestIntermediateByte", "\x1b[ A", 0),
    {"HighestIntermediateByte", "\x1b[/A", "skip@4"},
    {"IntermediateAfterNumber", "\x1b[1 q", "skip@5"},
    whole("LowestFinalByte", "\x1b[1@", 0),
    whole("HighestFinalByte", "\x1b[~", 0),
    {"DeleteBreaksIt", "\x1b[1\x7f", "127@4"},
    {"ControlBreaksIt", "\x1b[1\x03", "3@4"},
    // A parameter byte after an intermediate breaks the grammar: the
    // sequence is skipped to its final byte, and nothing of it is a key.
    {"ParameterAfterIntermediateSkippedToTheFinalByte", "\x1b[ 1;2qz", "skip@7 122@8"},
    {"ParameterAfterIntermediateCutShort", "\x1b[ 1", "skip@pause"},
    {"ParameterAfterIntermediateBrokenByEsc", "\x1b[ 1\x1b[A", "0@7"},
    {"EscBreaksIt", "\x1b[1\x1b[A", "0@6"},
    {"Ss3BrokenByIntermediate", "\x1bO ", "32@3"},
    {"LinuxConsoleBroken", "\x1b[[\x03", "3@4"},
    {"NeverEnding", "\x1b[" + std::string(30, '1'), "skip@pause"},
};
INSTANTIATE_TEST_SUITE_P(ControlSequences, KeyReaderTest, testing::ValuesIn(kControlSequences),
                         row_name);

// rxvt's Shift, Ctrl and Ctrl+Shift keys end in $, ^ and @; its Shift and
// Ctrl arrows in a lower-case letter. The $ ends a sequence only after digits
// alone; elsewhere it is an intermediate byte.
const Row kRxvt[] = {
    whole("ShiftInsert", "\x1b[2$", 0),    whole("CtrlHome", "\x1b[7^", 0),
    whole("CtrlShiftEnd", "\x1b[8@", 0),   whole("ShiftF11", "\x1b[23$", 0),
    whole("ShiftUpAlsoScoF13", "\x1b[a", 0),         whole("CtrlUp", "\x1bOa", 0),
    {"DollarAfterFieldsIsIntermediate", "\x1b[1;2$pq", "skip@7 113@8"},
    {"DollarAfterMarkerIsIntermediate", "\x1b[?1$pq", "skip@6 113@7"},
    {"DollarAloneIsIntermediate", "\x1b[$pq", "skip@4 113@5"},
};
INSTANTIATE_TEST_SUITE_P(Rxvt, KeyReaderTest, testing::ValuesIn(kRxvt), row_name);

// A terminal in 8-bit mode sends CSI and SS3 as the single bytes 0x9B and
// 0x8F; neither starts a UTF-8 character.
const Row kEightBitForms[] = {
    whole("Up", "\x9b" "A", 0),
    whole("F5", "\x9b" "15~", 0),
    whole("F1", "\x8f" "P", 0),
    whole("KeypadEnter", "\x8f" "M", 13),
    whole("ShiftA", "\x9b" "97;2u", 'A'),
    {"CsiAlone", "\x9b", "-101@pause"},
    {"Ss3Alone", "\x8f", "-113@pause"},
    {"MouseReport", "\x9b" "M !!", "skip@5"},
};
INSTANTIATE_TEST_SUITE_P(EightBitForms, KeyReaderTest, testing::ValuesIn(kEightBitForms),
                         row_name);

const Row kKeypadInApplicationMode[] = {
    whole("Enter", "\x1bOM", 13), whole("Star", "\x1bOj", '*'),   whole("Zero", "\x1bOp", '0'),
    whole("Nine", "\x1bOy", '9'), whole("Equals", "\x1bOX", '='), whole("Tab", "\x1bOI", '\t'),
};
INSTANTIATE_TEST_SUITE_P(KeypadInApplicationMode, KeyReaderTest,
                         testing::ValuesIn(kKeypadInApplicationMode), row_name);

// ESC [ c ; m u (fixterms, kitty) and ESC [ 27 ; m ; c ~ (xterm's
// modifyOtherKeys): the character that c makes with the modifiers m - 1
// (1 Shift, 2 Alt, 4 Ctrl).
const Row kFormsThatCarryACharacter[] = {
    whole("Letter", "\x1b[97u", 'a'),
    whole("ShiftLetter", "\x1b[97;2u", 'A'),
    whole("CtrlLetter", "\x1b[97;5u", 1),
    whole("CtrlShiftLetter", "\x1b[97;6u", 1),
    whole("AltLetter", "\x1b[97;3u", 'a'),
    whole("CtrlCapital", "\x1b[65;5u", 1),
    whole("CtrlBracket", "\x1b[91;5u", 27),
    whole("CtrlAt", "\x1b[64;5u", 0),
    whole("CtrlUnderscore", "\x1b[95;5u", 31),
    whole("CtrlDigitUnchanged", "\x1b[49;5u", '1'),
    whole("ShiftedCodeReported", "\x1b[49:33;2u", '!'),
    whole("ShiftedAndBaseReported", "\x1b[97:65:97;2u", 'A'),
    whole("CtrlEnter", "\x1b[13;5u", 13),
    whole("Tab", "\x1b[9u", 9),
    whole("ShiftTab", "\x1b[9;2u", 0),
    whole("Backspace", "\x1b[127u", 127),
    whole("Esc", "\x1b[27u", 27),
    whole("KeyRepeat", "\x1b[97;1:2u", 'a'),
    whole("AccentedE", "\x1b[232u", -24),
    whole("Euro", "\x1b[8364u", '?'),
    whole("WithItsText", "\x1b[97:65;2:1;65:65:65:65:65:65:65:65u", 'A'),
    whole("ModifyOtherKeysCtrlLetter", "\x1b[27;5;97~", 1),
    whole("ModifyOtherKeysShiftLetter", "\x1b[27;2;97~", 'A'),
    whole("ModifyOtherKeysShiftTab", "\x1b[27;2;9~", 0),
    // kitty's keys in the private use area.
    whole("KittyKeypadZero", "\x1b[57399u", '0'),
    whole("KittyKeypadOneWithNumLock", "\x1b[57400;129u", '1'),
    whole("KittyKeypadEnter", "\x1b[57414u", 13),
    whole("KittyKeypadComma", "\x1b[57416u", ','),
    whole("KittyMediaPlay", "\x1b[57428u", 0),
    {"KittyLeftShiftAlone", "\x1b[57441u", "skip@8"},
    {"KittyShiftThenShiftA", "\x1b[57441;2u\x1b[97;2u", "skip@10 65@17"},
    {"KittyCapsLockAlone", "\x1b[57358u", "skip@8"},
    {"KittyNumLockAlone", "\x1b[57360u", "skip@8"},
    {"KittyRightSuperAlone", "\x1b[57450u", "skip@8"},
    {"KittyIsoLevelFiveShiftAlone", "\x1b[57454u", "skip@8"},
    {"KittyShiftReleased", "\x1b[57441;2:3u", "skip@12"},
};
INSTANTIATE_TEST_SUITE_P(FormsThatCarryACharacter, KeyReaderTest,
                         testing::ValuesIn(kFormsThatCarryACharacter), row_name);

// What a terminal sends of its own accord is skipped whole: the byte after it
// starts the next key.
const Row kNotKeys[] = {
    {"MouseReportX10", "\x1b[M !!q", "skip@6 113@7"},
    {"MouseReportX10CutShort", "\x1b[M !", "skip@pause"},
    // In UTF-8 mode (1005), a coordinate above 95 as a character of two bytes.
    {"MouseReportUtf8Column", "\x1b[M \xc2\x84!q", "skip@7 113@8"},
    {"MouseReportUtf8ColumnAndRow", "\x1b[M \xc3\x80\xdf\xbfq", "skip@8 113@9"},
    // Without it, a byte of the lead bytes' range is a coordinate of its own.
    {"MouseReportHighColumn", "\x1b[M \xc3!q", "skip@6 113@7"},
    {"MouseReportHighRow", "\x1b[M !\xc3q", "113@7"},
    {"MouseReportSgrPress", "\x1b[<0;10;5M", "skip@10"},
    {"MouseReportSgrRelease", "\x1b[<0;10;5m", "skip@10"},
    {"MouseReportUrxvt", "\x1b[32;10;5Mq", "skip@10 113@11"},
    {"FocusIn", "\x1b[I", "skip@3"},
    {"FocusOut", "\x1b[O", "skip@3"},
    {"KeyRelease", "\x1b[97;1:3u", "skip@9"},
    {"ArrowRelease", "\x1b[1;1:3A", "skip@8"},
    {"PasteEndAlone", "\x1b[201~", "skip@6"},
    // Answers to a terminal's queries.
    {"DeviceAttributes", "\x1b[?1;2cq", "skip@7 113@8"},
    {"SecondaryDeviceAttributes", "\x1b[>0;95;0cq", "skip@10 113@11"},
    {"PrivateModeReport", "\x1b[?2004;1$yq", "skip@11 113@12"},
    {"ModeReport", "\x1b[4;2$yq", "skip@7 113@8"},
    {"CursorPosition", "\x1b[24;80Rq", "skip@8 113@9"},
    {"CursorPositionAtTheTop", "\x1b[1;1Rq", "skip@6 113@7"},
    {"CursorPositionPastColumnSixteen", "\x1b[1;17Rq", "skip@7 113@8"},
    {"ExtendedCursorPosition", "\x1b[?24;80;1Rq", "skip@11 113@12"},
    {"Status", "\x1b[0nq", "skip@4 113@5"},
    {"PrivateStatus", "\x1b[?997;1nq", "skip@9 113@10"},
    {"WindowSize", "\x1b[8;24;80tq", "skip@10 113@11"},
    {"TerminalParameters", "\x1b[2;1;1;112;112;1;0xq", "skip@20 113@21"},
    {"ModifierKeys", "\x1b[>4;1mq", "skip@7 113@8"},
    {"KeyboardFlags", "\x1b[?0uq", "skip@5 113@6"},
    {"WindowNotIconified", "\x1b[1tq", "skip@4 113@5"},
    {"WindowIconified", "\x1b[2tq", "skip@4 113@5"},
    {"WindowStateWithTwoFields", "\x1b[1;2tq", "skip@6 113@7"},
    {"GraphicsReport", "\x1b[?2;0;1000Sq", "skip@12 113@13"},
    {"DisplayedExtent", "\x1b[24;80;1;1;1\"wq", "skip@15 113@16"},
    {"LocatorReport", "\x1b[1;0;10;20;0&wq", "skip@15 113@16"},
    {"RenditionReport", "\x1b[0;1mq", "skip@6 113@7"},
    {"RenditionReportOneField", "\x1b[0mq", "skip@4 113@5"},
    {"CursorPositionRowFive", "\x1b[5;10Rq", "skip@7 113@8"},
    {"PrivateCursorPositionLikeF3", "\x1b[?1;5Rq", "skip@7 113@8"},
    {"EightBitWindowState", "\x9b" "1tq", "skip@3 113@4"},
    whole("ShiftF3", "\x1b[1;2R", 0),  // the form of a cursor position, and a key
    whole("CtrlShiftAltMetaF3", "\x1b[1;16R", 0),
    whole("ScoF15", "\x1b[c", 0),
    whole("Cons25F28", "\x1b[n", 0),
    whole("OpenFirmwareF5", "\x1b[0t", 0),
    whole("OpenFirmwareF5Alone", "\x1b[t", 0),
    whole("Att4418F10", "\x1b[m", 0),
    whole("Att615ShiftLeft", "\x1b[ @", 0),
    whole("AmigaVncKey", "\x1b[?~", 0),
    whole("XtermScoKey", "\x1b[>M", 0),
    whole("Dt100F1", "\x1b[?3i", 0),
    whole("XtermPcc3ShiftLeft", "\x1b[>1;2D", 0),
    whole("SunF1", "\x1b[224z", 0),
};
INSTANTIATE_TEST_SUITE_P(NotKeys, KeyReaderTest, testing::ValuesIn(kNotKeys), row_name);

// xterm's F3 with each of its modifiers has the form of a cursor position in
// the first row, and stays a key.
TEST(KeyReaderTest, ReadsF3WithEveryModifierAsAKey) {
  for (int modifiers = 2; modifiers <= 16; ++modifiers) {
    const std::string f3 = "\x1b[1;" + std::to_string(modifiers) + "R";
    EXPECT_EQ(trace(f3 + "q"), "0@" + std::to_string(f3.size()) + " 113@" + std::to_string(f3.size() + 1)) << f3;
  }
}

// A control string is skipped whole, up to its end, in its 7-bit and 8-bit
// forms; alone in time, its first bytes are Alt with a key, or a character.
const Row kControlStrings[] = {
    {"OscEndedBySt", "\x1b]11;rgb:0000/0000/0000\x1b\\q", "skip@25 113@26"},
    {"OscEndedByBel", "\x1b]11;rgb:0000/0000/0000\aq", "skip@24 113@25"},
    {"OscWithUtf8", "\x1b]2;\xe2\x80\x9c\x1b\\q", "skip@9 113@10"},  // 0x9C within a title
    // A lone 0x9C (a CP1252 title's oe) ends only a string that an 8-bit byte began.
    {"OscWithALone9c", "\x1b]2;\x9c\x1b\\q", "skip@7 113@8"},
    {"DcsEndedBySt", "\x1bP>|XTerm(388)\x1b\\q", "skip@16 113@17"},
    {"DcsNotEndedByBel", "\x1bP1\a2\x1b\\q", "skip@7 113@8"},
    {"Apc", "\x1b_Gi=1;OK\x1b\\q", "skip@11 113@12"},
    {"Pm", "\x1b^x\x1b\\q", "skip@5 113@6"},
    {"Sos", "\x1bXx\x1b\\q", "skip@5 113@6"},
    {"EightBitOsc", "\x9d" "11;x\x9cq", "skip@6 113@7"},
    {"EightBitOscEndedByBel", "\x9d" "0;t\aq", "skip@5 113@6"},
    {"EightBitDcs", "\x90" "1$r0m\x9cq", "skip@7 113@8"},
    {"EightBitApc", "\x9f" "x\x9cq", "skip@3 113@4"},
    {"EightBitPm", "\x9e" "x\x9cq", "skip@3 113@4"},
    {"EightBitSos", "\x98" "x\x1b\\q", "skip@4 113@5"},
    {"CancelledByCan", "\x1b]0;t\x18q", "skip@6 113@7"},
    {"CancelledBySub", "\x1bPx\x1aq", "skip@4 113@5"},
    {"EscBeginsTheNextKey", "\x1b]0;t\x1b[A", "0@8"},
    {"CutShort", "\x1b]11;rgb", "skip@pause"},
    {"CutShortAtEsc", "\x1b]0;t\x1b", "skip@pause"},  // never Esc
    {"AltRightBracket", "\x1b]", "93@pause"},
    {"AltCapitalP", "\x1bP", "80@pause"},
    {"AltUnderscore", "\x1b_", "95@pause"},
    {"EightBitOscAlone", "\x9d", "-99@pause"},
    {"EightBitDcsAlone", "\x90", "-112@pause"},
    // 0x9C inside a character is no ST: Ü (C3 9C) in a title.
    {"EightBitOscWithACharacterEndingIn9c", "\x9d" "2;\xc3\x9c" "ber\x9cq", "skip@9 113@10"},
};
INSTANTIATE_TEST_SUITE_P(ControlStrings, KeyReaderTest, testing::ValuesIn(kControlStrings),
                         row_name);

// A bracketed paste is skipped up to its end, however long it waits between
// bytes: the user may paste while the key wait runs.
const Row kPastes[] = {
    {"EndThenKey", "\x1b[200~hello\x1b[201~z", "skip@17 122@18"},
    {"EightBitStartAndEnd", "\x9b" "200~hello\x9b" "201~z", "skip@15 122@16"},
    {"NoEndYet", "\x1b[200~hello", "wait"},
    {"NotTheEnd", "\x1b[200~\x1b[202~", "wait"},
    {"EndBegunAgain", "\x1b[200~\x1b[20\x1b[201~", "skip@16"},
    {"EscBeforeTheEnd", "\x1b[200~\x1b\x1b[201~", "skip@13"},
    {"StartInsideIsText", "\x1b[200~x\x1b[200~y\x1b[201~z", "skip@20 122@21"},
    {"PausesWithin", "\x1b[200~ab\x1b[201~z", "skip@14 122@15", {7, 9, 11}},
    // 0x9B inside a character is no CSI: ě (C4 9B) and 💛 (F0 9F 92 9B)
    // before "201~" do not end the paste, which goes on to its own end.
    {"CharacterEndingIn9bThen201", "\x1b[200~\xc4\x9b" "201~ore\x1b[201~z", "skip@21 122@22"},
    {"EmojiEndingIn9bThen201", "\x1b[200~\xf0\x9f\x92\x9b" "201~\x1b[201~z", "skip@20 122@21"},
    {"EightBitEndAfterACharacter", "\x1b[200~\xc3\xa8\x9b" "201~z", "skip@13 122@14"},
};
INSTANTIATE_TEST_SUITE_P(Pastes, KeyReaderTest, testing::ValuesIn(kPastes), row_name);

// However long a control sequence or a paste, it is one key or one thing
// skipped, read whole, and the key after it is read as such.
TEST(KeyReaderTest, ReadsASequenceOfAnyLengthWhole) {
  const auto repeat = [](const std::string& part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
  };
  const std::string device_attributes = "\x1b[?64;1;2;4;6;9;15;16;17;18;21;22;28c";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x1b[" + repeat("1;", 19) + "2~", "0"},        // 42 bytes
      {device_attributes, "skip"},                     // a terminal's answer, 37 bytes
      {"\x1b[" + repeat("1", 97) + "~", "0"},          // 100 bytes
      {"\x1b[" + repeat("1;", 2046) + "2A", "0"},      // 4096 bytes
      {"\x1b[97;2;" + repeat("65:", 40) + "65u", "65"},
      {"\x1b[" + repeat(" ", 5000) + "q", "skip"},
      {"\x1b[200~" + repeat("text \x1b[20\x1b[2010~\x9b" "20 ", 40000) + "\x1b[201~", "skip"},
      {"\x1b]52;c;" + repeat("QUJD", 100000) + "\a", "skip"},  // a clipboard's answer, 400 KB
      {"\x1bP" + repeat("1;2;3|", 10000) + "\x1b\\", "skip"},
  };
  for (const auto& [bytes, event] : cases) {
    const std::string n = std::to_string(bytes.size());
    EXPECT_EQ(trace(bytes + "q"), event + '@' + n + " 113@" + std::to_string(bytes.size() + 1))
        << bytes.size() << " bytes: " << bytes.substr(0, 40);
  }
}

// The reader waits without limit between keys and inside a paste; for the
// short pause after ESC alone and within a character; and for the long one
// once a sequence or a string has begun, which no key press stops in.
TEST(KeyReaderTest, AsksForThePauseThatItsPlaceNeeds) {
  const struct {
    std::string bytes;
    int wait_ms;
  } cases[] = {
      {"\x1b", kEscapePauseMs},         {"\xc3", kEscapePauseMs},
      {"\xe2\x82", kEscapePauseMs},    {"\x1b[", kSequencePauseMs},
      {"\x1b[1;5", kSequencePauseMs},   {"\x1bO", kSequencePauseMs},
      {"\x1b]2;title", kSequencePauseMs}, {"\x1bP1", kSequencePauseMs},
      {"\x1b]2;t\x1b", kSequencePauseMs}, {"\x9b", kSequencePauseMs},
      {"\x1b[M", kSequencePauseMs},     {"\x1b[200~\x1b[20", -1},
  };
  for (const auto& c : cases) {
    KeyReader reader;
    KeyStep step{};
    for (const char byte : c.bytes) step = feed_byte(reader, static_cast<unsigned char>(byte));
    EXPECT_EQ(step.kind, KeyStep::Kind::more) << testing::PrintToString(c.bytes);
    EXPECT_EQ(step.wait_ms, c.wait_ms) << testing::PrintToString(c.bytes);
  }
  KeyReader reader;
  EXPECT_EQ(pause_ran_out(reader).wait_ms, -1);  // between keys
}

}  // namespace
