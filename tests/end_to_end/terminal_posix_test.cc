// The program end to end at a terminal: the dialogue, the key wait and the
// terminal's mode, run for real on pseudo-terminals of the tests' own; and
// the failures of reading and writing that only POSIX can stage.

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "end_to_end/dialogue.h"
#include "end_to_end/program_runner.h"
#include "end_to_end/terminal_runner.h"
#include "support/named_rows.h"

namespace {

// On a terminal every line end comes out as "\r\n".
std::string on_terminal(const std::string& text) {
  std::string shown;
  for (const char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

// What the key wait writes to the terminal itself: with its raw mode, the
// request to mark pastes, and as it gives the mode back, the request to stop.
const std::string kMarkPastes = "\x1b[?2004h";
const std::string kStopMarkingPastes = "\x1b[?2004l";
const std::string kKeyWait = kMarkPastes + kStopMarkingPastes;

// How many times `part` is in `text`.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

testing::AssertionResult exited_with(int status, int code) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == code) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "status " << status << ", expected exit " << code;
}

// A file to give the program as standard input.
class InputFile {
 public:
  explicit InputFile(const std::string& contents) {
    const char* folder = std::getenv("TMPDIR");
    path_ = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
            "/somma-frazioni-input-XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd < 0) {
      ADD_FAILURE() << "could not create " << path_;
      return;
    }
    if (write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
      ADD_FAILURE() << "could not write " << path_;
    }
    close(fd);
  }
  ~InputFile() { unlink(path_.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

class TerminalTest : public testing::Test {
 protected:
  void TearDown() override { finish(run_); }

  // Starts the program and waits for its prompt. Like every helper here that
  // asserts, it is called inside ASSERT_NO_FATAL_FAILURE, so that a test
  // ends at its first broken step.
  void start(TerminalStart how = {}) {
    run_ = start_on_terminal(how);
    if (how.stdout_path == nullptr) {
      ASSERT_TRUE(wait_for_output(run_, on_terminal(kPrompt + "\n")));
    }
  }

  // Starts the program with the six values from a file, and waits for the key
  // wait to begin: the terminal in raw mode and then, but for a terminal
  // without escape sequences, asked to mark pastes.
  void start_waiting_for_key(TerminalStart how = {}) {
    const InputFile input("1 2 1 3 1 6\n");
    how.stdin_path = input.path();
    ASSERT_NO_FATAL_FAILURE(start(how));
    ASSERT_TRUE(wait_for_raw_mode(run_));
    const std::string_view term = how.term == nullptr ? "" : how.term;
    if (!term.empty() && term != "dumb") {
      ASSERT_TRUE(wait_for_output(run_, kMarkPastes));
    }
  }

  // Presses a key once the program waits for one; returns the exit status.
  int press(const std::string& key) {
    EXPECT_TRUE(wait_for_raw_mode(run_));
    type(run_, key);
    return wait_for_exit(run_);
  }

  bool mode_given_back() const { return same_mode(terminal_mode(run_), run_.mode_before); }

  TerminalRun run_;
};

// ---- the dialogue -----------------------------------------------------------

// The values as a user types them, echoed by the terminal itself.
struct TypedCase {
  const char* name;
  std::string typed;
  int common_denominator;
  int numerator;
};

void PrintTo(const TypedCase& row, std::ostream* out) { *out << row.name; }

class TypedTest : public TerminalTest, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedTest, ShowsTheSumAndWaitsForAKey) {
  ASSERT_NO_FATAL_FAILURE(start());
  type(run_, GetParam().typed);
  EXPECT_TRUE(exited_with(press("a"), 97));
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n" + GetParam().typed +
                                     results(GetParam().common_denominator, GetParam().numerator)) +
                            kKeyWait);
  EXPECT_TRUE(mode_given_back());
}

const TypedCase kTyped[] = {
    {"OnOneLine", "1 2 1 3 1 6\n", 6, 6},
    {"OnePerLine", "2\n4\n3\n9\n5\n10\n", 6, 8},
    {"SeveralSpaces", "  3   4\t5 6\n7 8\n", 24, 59},
};
INSTANTIATE_TEST_SUITE_P(Table, TypedTest, testing::ValuesIn(kTyped), row_name);

TEST_F(TerminalTest, InputFromAFileStillWaitsForAKeyAtTheTerminal) {
  const InputFile input("1 -7 1 3 1 1");  // no final line end
  TerminalStart how;
  how.stdin_path = input.path();
  ASSERT_NO_FATAL_FAILURE(start(how));
  EXPECT_TRUE(wait_for_output(run_, "25 / 21"));
  EXPECT_TRUE(exited_with(press("q"), 'q'));
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n" + results(21, 25)) + kKeyWait);
  EXPECT_TRUE(mode_given_back());
}

TEST_F(TerminalTest, AKeyTypedAheadEndsTheWaitAtOnce) {
  ASSERT_NO_FATAL_FAILURE(start());
  type(run_, "1 2 1 2 1 2\nk");  // the key comes before the results are shown
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 'k'));
  EXPECT_NE(run_.output.find(on_terminal(results(2, 3))), std::string::npos);
  EXPECT_TRUE(mode_given_back());
}

// The first of the keys typed ahead is the key, and what came with it is
// dropped: it is neither a key nor meant for the shell.
TEST_F(TerminalTest, TheFirstOfTheKeysTypedAheadIsTheKeyAndTheRestIsDropped) {
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key());
  type(run_, "xy");
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 'x'));
  EXPECT_EQ(unread_input(run_), 0u);
}

// A paste at the wait is marked by the terminal, as the wait asks it to, and
// skipped whole: no byte of it is the key, and none is left for the shell,
// which would run it as a command.
TEST_F(TerminalTest, APasteAtTheWaitIsSkippedWholeAndNothingOfItIsLeft) {
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key());
  type(run_, "\x1b[200~Xtouch pwned; echo PASTED-RAN\r\x1b[201~");
  EXPECT_TRUE(exited_with(press("a"), 'a'));
  EXPECT_EQ(unread_input(run_), 0u);
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n" + results(6, 6)) + kKeyWait);
  EXPECT_TRUE(mode_given_back());
}

// What is pasted at the prompt with the values, or with values that are
// refused, is dropped as the program ends: none of it is left for the shell,
// which would run its lines. A key pasted ahead still ends the wait.
struct PastedAtThePromptCase {
  const char* name;
  std::string pasted;
  int exit_status;
};

void PrintTo(const PastedAtThePromptCase& row, std::ostream* out) { *out << row.name; }

class PastedAtThePromptTest : public TerminalTest, public testing::WithParamInterface<PastedAtThePromptCase> {};

TEST_P(PastedAtThePromptTest, LeavesNothingForTheShell) {
  ASSERT_NO_FATAL_FAILURE(start());
  type(run_, GetParam().pasted);
  EXPECT_TRUE(exited_with(wait_for_exit(run_), GetParam().exit_status));
  EXPECT_EQ(unread_input(run_), 0u);
  EXPECT_TRUE(mode_given_back());
}

const PastedAtThePromptCase kPastedAtThePrompt[] = {
    // The first byte after the values is the key typed ahead: the e of echo.
    {"LinesAfterTheValues", "1 2 1 3 1 6\necho PWNED > f\necho SECOND > g\n", 'e'},
    {"ALineNotEndedAfterTheValues", "1 2 1 3 1 6\necho PWNED > f", 'e'},
    // Marked by a terminal that still marks pastes: the mark is no value.
    {"MarkedLinesWithTheValues", "\x1b[200~1 2 1 3 1 6\necho PWNED > f\necho SECOND > g\n\x1b[201~", 1},
    {"LinesAfterValuesRefused", "1/2 1/3 1/6\necho PWNED > f\n", 1},
    {"LinesAfterASumRefused", "1 65536 1 65535 1 1\necho PWNED > f\n", 1},
};
INSTANTIATE_TEST_SUITE_P(Table, PastedAtThePromptTest, testing::ValuesIn(kPastedAtThePrompt), row_name);

// A paste at the wait whose start comes in two pieces, held apart by a slow
// link for longer than the pause that tells Esc from Alt: the wait waits for
// the rest of a sequence that has begun, and skips the paste whole. The
// sleep is the link's delay, not a wait for the program.
class SplitPasteTest : public TerminalTest, public testing::WithParamInterface<int> {};

TEST_P(SplitPasteTest, IsStillSkippedWhole) {
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key());
  type(run_, "\x1b[200");
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  type(run_, "~echo PWNED > f\r\x1b[201~");
  EXPECT_TRUE(exited_with(press("a"), 'a'));
  EXPECT_EQ(unread_input(run_), 0u);
  EXPECT_TRUE(mode_given_back());
}

INSTANTIATE_TEST_SUITE_P(Delay, SplitPasteTest, testing::Values(60, 200),
                         [](const testing::TestParamInfo<int>& row) { return std::to_string(row.param) + "ms"; });

// Stopped by SIGSTOP, which cannot be caught, and typed at; then ended: what
// was typed meanwhile is dropped with the mode given back.
TEST_F(TerminalTest, EndedByASignalItDropsWhatWasLeft) {
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key());
  kill(run_.pid, SIGSTOP);
  int status = 0;
  ASSERT_EQ(waitpid(run_.pid, &status, WUNTRACED), run_.pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  type(run_, "echo PWNED > f\r");
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (unread_input(run_) < 15) {  // the terminal passes input on asynchronously
    ASSERT_LT(std::chrono::steady_clock::now(), patience);
    std::this_thread::yield();
  }
  kill(run_.pid, SIGTERM);
  kill(run_.pid, SIGCONT);
  status = wait_for_exit(run_);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(unread_input(run_), 0u);
  EXPECT_TRUE(mode_given_back());
}

// With standard output in a file, the file holds the program's three texts
// alone, and the terminal itself the requests to mark pastes and to stop.
TEST_F(TerminalTest, WithOutputInAFileTheTerminalGetsOnlyTheMarking) {
  const InputFile output("");
  TerminalStart how;
  how.stdout_path = output.path();
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key(how));
  EXPECT_TRUE(exited_with(press("a"), 'a'));
  EXPECT_EQ(run_.output, kKeyWait);
  std::ifstream file(output.path(), std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, kPrompt + "\n" + results(6, 6));
}

// A terminal without escape sequences is not asked to mark pastes.
class PlainTerminalTest : public TerminalTest, public testing::WithParamInterface<const char*> {};

TEST_P(PlainTerminalTest, IsNotAskedToMarkPastes) {
  TerminalStart how;
  how.term = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key(how));
  EXPECT_TRUE(exited_with(press("a"), 'a'));
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n" + results(6, 6)));
}

INSTANTIATE_TEST_SUITE_P(Table, PlainTerminalTest, testing::Values("dumb", "", nullptr),
                         [](const testing::TestParamInfo<const char*>& row) {
                           return row.param == nullptr ? std::string("Unset")
                                  : *row.param == '\0' ? std::string("Empty")
                                                        : std::string(row.param);
                         });

// Stopped, the program gives the mode back with the marking of pastes, and
// takes both again when it goes on: here at once, since a stop cannot stop
// a process group that no shell looks after (an orphaned one).
TEST_F(TerminalTest, AStopGivesTheMarkingBackWithTheModeAndAContinuationTakesItAgain) {
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key());
  kill(run_.pid, SIGTSTP);
  ASSERT_TRUE(wait_for_output(run_, kKeyWait + kMarkPastes));
  EXPECT_TRUE(exited_with(press("a"), 'a'));
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n" + results(6, 6)) + kKeyWait + kKeyWait);
  EXPECT_TRUE(mode_given_back());
}

TEST_F(TerminalTest, AZeroDenominatorIsRefusedWithoutTheKeyWait) {
  ASSERT_NO_FATAL_FAILURE(start());
  type(run_, "1 0 1 1 1 1\n");
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 1));
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n1 0 1 1 1 1\n" +
                                     "Errore: il denominatore della prima frazione e' zero.\n"));
  EXPECT_TRUE(mode_given_back());
}

// Ctrl+D on a line begun passes it on without a line end; a second ends the
// input, and the values missing are refused at once.
TEST_F(TerminalTest, CtrlDTwiceAfterTwoValuesEndsTheInput) {
  ASSERT_NO_FATAL_FAILURE(start());
  type(run_, "1 2\x04");
  ASSERT_TRUE(wait_for_output(run_, "1 2"));
  type(run_, "\x04");
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 1));
  EXPECT_NE(run_.output.find("Errore: l'input e' finito prima del numeratore della seconda frazione."),
            std::string::npos) << run_.output;
  EXPECT_TRUE(mode_given_back());
}

TEST_F(TerminalTest, TheInterruptKeyWhileTypingEndsTheProgramAsUsual) {
  ASSERT_NO_FATAL_FAILURE(start());
  type(run_, "1 2 1");
  type(run_, "\x03");  // Ctrl+C, while the terminal is still in its own mode
  const int status = wait_for_exit(run_);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_TRUE(mode_given_back());
}

// ---- keys and exit statuses ---------------------------------------------------

struct KeyCase {
  const char* name;
  std::string bytes;
  int exit_status;
};

void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.name; }

class KeyTest : public TerminalTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, ExitsWithTheKeysCodeAndLeavesNoByteOfIt) {
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key());
  EXPECT_TRUE(exited_with(press(GetParam().bytes), GetParam().exit_status));
  EXPECT_EQ(unread_input(run_), 0u);
  EXPECT_TRUE(mode_given_back());
}

const KeyCase kKeys[] = {
    {"Letter", "a", 97},
    {"CtrlC", "\x03", 3},
    {"CtrlZ", "\x1a", 26},
    {"CtrlS", "\x13", 19},  // no flow control in raw mode
    {"CtrlQ", "\x11", 17},
    {"CtrlSpace", std::string(1, '\0'), 0},  // the byte 0, a character of code 0
    {"Enter", "\r", 13},
    {"AccentedE", "\xc3\xa8", 232},
    {"Euro", "\xe2\x82\xac", '?'},
    {"Up", "\x1b[A", 0},
    {"CtrlRight", "\x1b[1;5C", 0},
    {"F5", "\x1b[15~", 0},
    {"F1", "\x1bOP", 0},
    {"LoneEsc", "\x1b", 27},
    {"AltX", "\x1bx", 'x'},
    {"TildeNumber", "\x1b[35~", 0},
    {"RxvtShiftInsert", "\x1b[2$", 0},
    {"ConsoleKeypadFive", "\x1b[G", 0},
    {"EightBitUp", "\x9b" "A", 0},
    {"ShiftAWithItsCharacter", "\x1b[97;2u", 'A'},
    {"KittyShiftThenShiftA", "\x1b[57441;2u\x1b[97;2u", 'A'},
    {"MouseReportThenLetter", "\x1b[<0;10;5Mq", 'q'},
    {"PasteThenLetter", "\x1b[200~1 2 3\r\x1b[201~z", 'z'},
    // Long sequences, read whole: nothing of them is left for the shell.
    {"FortyTwoBytes", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;2~", 0},
    // A terminal's answers to queries are no keys: the wait goes on to the key after them.
    {"DeviceAttributesReplyThenLetter", "\x1b[?64;1;2;4;6;9;15;16;17;18;21;22;28cd", 'd'},
    {"ModeReportThenLetter", "\x1b[?2004;1$ye", 'e'},
    {"ColourReplyThenLetter", "\x1b]11;rgb:0000/0000/0000\x1b\\f", 'f'},
    {"ColourReplyEndedByBelThenLetter", "\x1b]11;rgb:ffff/ffff/ffff\ag", 'g'},
    {"DcsReplyThenLetter", "\x1bP>|XTerm(388)\x1b\\h", 'h'},
    {"EightBitOscReplyThenLetter", "\x9d" "11;rgb:0000/0000/0000\x9ci", 'i'},
    {"CursorPositionThenLetter", "\x1b[24;80Rj", 'j'},
    {"ExtendedCursorPositionThenLetter", "\x1b[?24;80;1Rk", 'k'},
    {"StatusThenLetter", "\x1b[0nl", 'l'},
    {"PrivateStatusThenLetter", "\x1b[?997;1nm", 'm'},
    {"WindowSizeThenLetter", "\x1b[8;24;80tn", 'n'},
    {"TerminalParametersThenLetter", "\x1b[2;1;1;112;112;1;0xo", 'o'},
    {"ModifierKeysThenLetter", "\x1b[>4;1mp", 'p'},
    {"KeyboardFlagsThenLetter", "\x1b[?0ur", 'r'},
    {"FocusInAndOutThenLetter", "\x1b[I\x1b[Os", 's'},
    {"ShiftF3IsAKey", "\x1b[1;2R", 0},  // the form of a cursor position
    {"CtrlF3IsAKey", "\x1b[1;5R", 0},
    // BEL ends an OSC only: an 8-bit DCS goes on past it to its ST.
    {"EightBitDcsPastBelThenLetter", "\x90" "1\a2\x9cq", 'q'},
    // A lone 0x9C (a CP1252 title's oe) ends only a string begun by an 8-bit byte.
    {"TitleWithALone9cThenLetter", "\x1b]2;\x9c\x1b\\a", 'a'},
    {"BrokenUtf8ThenUp", "\xe2\x1b[A", 0},
    // A sequence that breaks its grammar is skipped whole, none of it left for the shell.
    {"MalformedSequenceThenLetter", "\x1b[ 1;2qz", 'z'},
    // Answers that keys never send, told by their form.
    {"WindowStateThenLetter", "\x1b[1tt", 't'},
    {"GraphicsReportThenLetter", "\x1b[?2;0;1000Su", 'u'},
    {"RenditionReportThenLetter", "\x1b[0;1mv", 'v'},
    // A paste's UTF-8 text holds no 8-bit CSI: ě (C4 9B) before "201~".
    {"PasteWithACharacterEndingIn9bThenLetter", "\x1b[200~\xc4\x9b" "201~ore\x1b[201~w", 'w'},
    {"KeyWithItsText", "\x1b[97:65;2:1;65:65:65:65:65:65:65:65u", 'A'},
};
INSTANTIATE_TEST_SUITE_P(Table, KeyTest, testing::ValuesIn(kKeys), row_name);

class SignalTest : public TerminalTest, public testing::WithParamInterface<int> {};

TEST_P(SignalTest, TheModeIsGivenBackWhenASignalEndsTheWait) {
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key());
  kill(run_.pid, GetParam());
  const int status = wait_for_exit(run_);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), GetParam());
  EXPECT_TRUE(mode_given_back());
  // The marking asked for once, and stopped after it (an emulator may still
  // write its own words of the signal).
  EXPECT_EQ(count_of(run_.output, kMarkPastes), 1u);
  EXPECT_NE(run_.output.find(kKeyWait), std::string::npos) << "the terminal still marks pastes";
}

// Every signal whose default action ends the process, the faults among them
// sent from outside as a debugger or a watchdog sends them.
const int kEndingSignals[] = {
    SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGALRM, SIGUSR1,  SIGUSR2,  SIGVTALRM,
    SIGPROF, SIGIO,     SIGPWR,  SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPIPE, SIGABRT,
    SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,   SIGRTMIN, SIGRTMIN + 5,
#ifndef SOMMA_UNDER_EMULATOR
    SIGRTMAX,  // qemu's user emulation keeps the host's last real-time signal for itself
#endif
};

std::string signal_name(const testing::TestParamInfo<int>& info) {
  const int signal_number = info.param;
  if (signal_number >= SIGRTMIN) return "RTMIN" + std::to_string(signal_number - SIGRTMIN);
  return sigabbrev_np(signal_number);
}

INSTANTIATE_TEST_SUITE_P(Table, SignalTest, testing::ValuesIn(kEndingSignals), signal_name);

// Started with them ignored, as by nohup, the program keeps them ignored
// while it waits: they neither end it nor its wait.
TEST_F(TerminalTest, SignalsStartedIgnoredStayIgnoredDuringTheWait) {
  const std::vector<int> ignored = {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGTSTP};
  TerminalStart how;
  how.ignored_signals = ignored;
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key(how));
  // A signal that is not ignored would be pending once kill returns, and
  // would end or stop the program before it reads the key.
  for (const int signal_number : ignored) kill(run_.pid, signal_number);
  type(run_, "s");
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 's'));
  EXPECT_TRUE(mode_given_back());
}

// SIGINT and SIGQUIT both ignored mark a command that a shell started in the
// background without job control (`command &` in a script): the program does
// not touch the terminal, whose foreground may belong to someone else.
TEST_F(TerminalTest, StartedAsABackgroundCommandLeavesTheTerminalAlone) {
  const InputFile input("1 2 1 3 1 6\n");
  TerminalStart how;
  how.stdin_path = input.path();
  how.ignored_signals = {SIGINT, SIGQUIT};
  ASSERT_NO_FATAL_FAILURE(start(how));
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 255));
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n" + results(6, 6)));
  EXPECT_TRUE(mode_given_back());
}

// ---- job control -------------------------------------------------------------

// Whether the process has ended (a zombie, or reaped), waiting for it at most
// as long as the tests wait for anything; false if it is still there, stopped
// or running. It is no child of the tests', so its state is read from /proc.
bool process_ends(pid_t pid) {
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    std::ifstream stat(stat_path);
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t after_name = line.rfind(") ");
    if (after_name != std::string::npos && line[after_name + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() > patience) return false;
    std::this_thread::yield();
  }
}

// The program started from an interactive shell with job control, as a user
// starts it, and stopped, continued, killed, started in the background. The
// mode that the shell gives its commands (stty -g) must be the same before
// and after, and the same while the program is stopped: dash has no line
// editor and shows the mode that the program left; bash, with its line
// editor, takes on the mode that a command leaves when it ends.
struct Shell {
  const char* name;
  std::vector<const char*> command;
};

void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.name; }

class JobControlTest : public TerminalTest, public testing::WithParamInterface<Shell> {
 protected:
  void SetUp() override {
    TerminalStart how;
    how.shell = GetParam().command;
    run_ = start_on_terminal(how);
    ASSERT_TRUE(wait_for_output(run_, kShellPrompt));
    const std::optional<std::string> mode = says("stty -g");
    ASSERT_TRUE(mode);
    mode_at_start_ = *mode;
  }

  // Types a command line and returns what the terminal showed until the
  // command's end, once the shell has shown its prompt again, so that no
  // prompt is still to come; empty if that never came.
  std::optional<std::string> output_of(const std::string& command) {
    run_.output.clear();
    type(run_, command + "; echo \"<$((40 + 2))>\"\n");
    constexpr std::string_view kMarker = "\r\n<42>\r\n";
    if (!wait_for_output(run_, kMarker)) return std::nullopt;
    const std::size_t marker = run_.output.find(kMarker);
    std::string shown = run_.output.substr(0, marker);
    run_.output.erase(0, marker + kMarker.size());
    if (!wait_for_output(run_, kShellPrompt)) return std::nullopt;
    return shown;
  }

  // The last line that a command printed. A shell may report a job's change
  // (bash: "[1]+  Terminated ...") before it or within it: such lines are
  // passed over.
  std::optional<std::string> says(const std::string& command) {
    std::optional<std::string> shown = output_of(command);
    if (!shown) return std::nullopt;
    std::string line;
    while (!shown->empty()) {
      const std::size_t start = shown->rfind("\r\n");
      const std::size_t from = start == std::string::npos ? 0 : start + 2;
      line = shown->substr(from);
      shown->erase(start == std::string::npos ? 0 : start);
      if (line.empty() || line[0] != '[') break;
    }
    return line;
  }

  // Starts the program with its six values from a file, on a terminal that
  // it asks to mark pastes.
  void start_program(const std::string& how) {
    run_.output.clear();
    type(run_, "TERM=xterm " + program_command_line() + " < '" + input_.path() + "'" + how + "\n");
  }

  // Waits for the shell to show its prompt after the job's report.
  void wait_for_the_shell_after(std::string_view report) {
    ASSERT_TRUE(wait_for_output(run_, report));
    run_.output.erase(0, run_.output.find(report));
    ASSERT_TRUE(wait_for_output(run_, kShellPrompt));
  }

  // Stops the program while it waits for the key, by `signal_number` sent by
  // hand; `program_` is its process group, which has only the program in it.
  void stop_the_program(int signal_number = SIGTSTP) {
    ASSERT_TRUE(wait_for_raw_mode(run_));
    run_.output.clear();
    program_ = tcgetpgrp(run_.master);
    ASSERT_GT(program_, 0);
    kill(-program_, signal_number);
    ASSERT_NO_FATAL_FAILURE(wait_for_the_shell_after("Stopped"));
  }

  // Changes the terminal's mode in the shell while the program is stopped or
  // in the background; the new mode, as stty -g shows it, in `changed`.
  void change_the_mode(std::string& changed) {
    ASSERT_TRUE(says("stty -echoe"));
    const std::optional<std::string> now = says("stty -g");
    ASSERT_TRUE(now);
    ASSERT_NE(*now, mode_at_start_);
    changed = *now;
  }

  // Brings the program back and waits for it to take the terminal again.
  void bring_back() {
    type(run_, "fg\n");
    ASSERT_TRUE(wait_for_raw_mode(run_));
  }

  // Brings the program back, presses a key and checks its code.
  void continue_and_press(const char* key, int code) {
    ASSERT_NO_FATAL_FAILURE(bring_back());
    ASSERT_NO_FATAL_FAILURE(press_and_check(key, code));
  }

  // Presses a key while the program waits for it in the foreground, and
  // checks its code.
  void press_and_check(const char* key, int code) {
    run_.output.clear();
    type(run_, key);
    ASSERT_TRUE(wait_for_output(run_, kShellPrompt));
    ASSERT_EQ(says("echo $?"), std::to_string(code));
  }

  const InputFile input_{"1 2 1 3 1 6\n"};
  std::string mode_at_start_;
  pid_t program_ = -1;
};

TEST_P(JobControlTest, StoppedDuringTheWaitGivesTheModeBackAndTakesItAgain) {
  start_program("");
  ASSERT_NO_FATAL_FAILURE(stop_the_program());
  ASSERT_EQ(says("stty -g"), mode_at_start_);
  ASSERT_NO_FATAL_FAILURE(continue_and_press("a", 97));
  EXPECT_EQ(says("stty -g"), mode_at_start_);
}

// kill -TTIN and kill -TTOU stop the process as SIGTSTP does: under dash,
// which leaves the mode as it finds it, a raw mode left would be the shell's.
// Sent the moment raw mode shows, the signal may come while the wait still
// checks that its mode took: it is held until the wait waits for a byte.
TEST_P(JobControlTest, StoppedByTtinOrTtouSentByHandGivesTheModeBack) {
  for (const int signal_number : {SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(strsignal(signal_number));
    start_program("");
    ASSERT_NO_FATAL_FAILURE(stop_the_program(signal_number));
    ASSERT_EQ(says("stty -g"), mode_at_start_);
    ASSERT_NO_FATAL_FAILURE(continue_and_press("t", 't'));
    EXPECT_EQ(says("stty -g"), mode_at_start_);
  }
}

TEST_P(JobControlTest, StoppedTwiceInTheSameWait) {
  start_program("");
  ASSERT_NO_FATAL_FAILURE(stop_the_program());
  ASSERT_NO_FATAL_FAILURE(bring_back());
  ASSERT_NO_FATAL_FAILURE(stop_the_program());
  ASSERT_EQ(says("stty -g"), mode_at_start_);
  ASSERT_NO_FATAL_FAILURE(continue_and_press("b", 98));
  EXPECT_EQ(says("stty -g"), mode_at_start_);
}

TEST_P(JobControlTest, AModeChangedWhileStoppedIsTheOneGivenBack) {
  start_program("");
  ASSERT_NO_FATAL_FAILURE(stop_the_program());
  std::string changed;
  ASSERT_NO_FATAL_FAILURE(change_the_mode(changed));
  ASSERT_NO_FATAL_FAILURE(continue_and_press("\x1a", 26));  // Ctrl+Z, a key like any other
  EXPECT_EQ(says("stty -g"), changed);
}

// Ended while stopped, after the mode was changed in the shell, it leaves
// the changed mode: the mode given back is the one the terminal has then.
// And it leaves the shell's marking of pastes as it is: it asks the terminal
// to stop marking them only where it gives back its own raw mode.
TEST_P(JobControlTest, KilledWhileStoppedLeavesAModeChangedMeanwhile) {
  start_program("");
  ASSERT_NO_FATAL_FAILURE(stop_the_program());
  std::string changed;
  ASSERT_NO_FATAL_FAILURE(change_the_mode(changed));
  const std::optional<std::string> shown = output_of("kill -TERM " + std::to_string(program_) + "; bg");
  ASSERT_TRUE(shown);
  EXPECT_TRUE(process_ends(program_));
  const std::optional<std::string> after = output_of("true");  // all that the program wrote is before it
  ASSERT_TRUE(after);
  EXPECT_EQ((*shown + *after).find("\x1b[?2004"), std::string::npos) << testing::PrintToString(*shown + *after);
  EXPECT_EQ(says("stty -g"), changed);
}

// Killed while stopped and then continued in the background, it ends at
// once, as a stopped sleep does, and leaves the shell's mode alone.
TEST_P(JobControlTest, KilledWhileStoppedEndsWhenContinued) {
  start_program("");
  ASSERT_NO_FATAL_FAILURE(stop_the_program());
  ASSERT_TRUE(says("kill -TERM " + std::to_string(program_) + "; bg"));
  EXPECT_TRUE(process_ends(program_));
  EXPECT_EQ(says("stty -g"), mode_at_start_);
}

// In the background it stops as soon as it wants the terminal, and takes the
// terminal's mode only in the foreground: the mode given back is the one at fg.
TEST_P(JobControlTest, StartedInTheBackgroundWaitsForTheForeground) {
  start_program(" > /dev/null &");  // its results, written at any moment, would break up the shell's lines
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const std::optional<std::string> jobs = output_of("jobs");
    ASSERT_TRUE(jobs);
    if (jobs->find("Stopped") != std::string::npos) break;
    ASSERT_LT(std::chrono::steady_clock::now(), patience) << "never stopped in the background";
  }
  std::string changed;
  ASSERT_NO_FATAL_FAILURE(change_the_mode(changed));
  ASSERT_NO_FATAL_FAILURE(continue_and_press("q", 'q'));
  EXPECT_EQ(says("stty -g"), changed);
}

// In the background with SIGTTOU ignored, nothing can bring the program to
// the foreground (asking for the terminal no longer stops it): it answers -1
// at once, and the shell keeps the terminal and its mode.
TEST_P(JobControlTest, StartedInTheBackgroundWithSigttouIgnoredAnswersMinusOne) {
  EXPECT_EQ(says("( trap '' TTOU; exec " + program_command_line() + " < '" + input_.path() +
                 "' > /dev/null ) & wait $!; echo $?"),
            "255");
  EXPECT_EQ(says("stty -g"), mode_at_start_);
}

// Last in a pipeline the program is not its process group's leader: the
// foreground is its group's, not its own process's.
TEST_P(JobControlTest, LastInAPipeline) {
  run_.output.clear();
  type(run_, "printf '1 2 1 3 1 6\\n' | " + program_command_line() + " > /dev/null\n");
  ASSERT_TRUE(wait_for_raw_mode(run_));
  ASSERT_NO_FATAL_FAILURE(press_and_check("p", 'p'));
  EXPECT_EQ(says("stty -g"), mode_at_start_);
}

const Shell kShells[] = {
    {"Dash", {"/bin/dash", "-i"}},
    {"Bash", {"/bin/bash", "--norc", "--noprofile", "-i"}},
};
INSTANTIATE_TEST_SUITE_P(Table, JobControlTest, testing::ValuesIn(kShells), row_name);

class BashJobControlTest : public JobControlTest {};

// bash's kill sends SIGCONT after the signal to a stopped job, so the job
// must be gone at once.
TEST_P(BashJobControlTest, KilledWhileStoppedEndsAtOnce) {
  start_program("");
  ASSERT_NO_FATAL_FAILURE(stop_the_program());
  ASSERT_TRUE(says("kill %1"));
  EXPECT_TRUE(process_ends(program_));
  EXPECT_EQ(says("stty -g"), mode_at_start_);
}

// Started in the background of a subshell, without job control, the program
// is in the foreground process group, the subshell's, until the subshell
// ends; then bash takes the terminal back and keeps the mode it finds as its
// own. The program must not make it raw: it answers -1 (255) at once, which
// the subshell waits for, rather than waiting for a key.
TEST_P(BashJobControlTest, ABackgroundCommandOfASubshellLeavesTheShellsMode) {
  EXPECT_EQ(says("( " + program_command_line() + " < '" + input_.path() + "' > /dev/null & wait $!; echo $? )"),
            "255");
  EXPECT_EQ(says("stty -g"), mode_at_start_);
}

INSTANTIATE_TEST_SUITE_P(Table, BashJobControlTest, testing::Values(kShells[1]), row_name);

class DashJobControlTest : public JobControlTest {};

// SIGSTOP cannot be caught, and leaves the terminal raw, which dash keeps.
// Ended then from the background, by SIGTERM and SIGCONT, the program gives
// the mode back at once, and is never stopped again on the way (by SIGTTOU,
// as a change of the mode from the background would be).
TEST_P(DashJobControlTest, StoppedBySigstopThenEndedFromTheBackgroundGivesTheModeBack) {
  start_program("");
  ASSERT_NO_FATAL_FAILURE(stop_the_program(SIGSTOP));
  // Sent from here, not by a command of the shell's: what the program
  // writes as it gives the mode back could come between the lines of the
  // command's answer.
  kill(program_, SIGTERM);
  kill(program_, SIGCONT);
  EXPECT_TRUE(process_ends(program_));
  EXPECT_EQ(says("stty -g"), mode_at_start_);
}

INSTANTIATE_TEST_SUITE_P(Table, DashJobControlTest, testing::Values(kShells[0]), row_name);

// ---- the pause that a key's sequence may take -----------------------------

// How the program waits in the system call it is blocked in, as Linux shows
// it (/proc/PID/syscall: the call's number, then its arguments): for the
// key wait's ppoll, its third argument is the timeout, none (0x0) when the
// wait has no limit. Empty while the program is not blocked in a call.
std::optional<bool> waits_without_limit(pid_t pid) {
  std::ifstream calls("/proc/" + std::to_string(pid) + "/syscall");
  std::string number, descriptors, count, timeout;
  if (!(calls >> number >> descriptors >> count >> timeout) || number == "running" || number == "-1") {
    return std::nullopt;
  }
  return timeout == "0x0";
}

// The bytes that the process has read so far, from anything (Linux's
// /proc/PID/io, rchar).
long bytes_read(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string field;
  long count = -1;
  while (io >> field >> count) {
    if (field == "rchar:") return count;
  }
  return -1;
}

// Waits until the program has read `count` bytes more than `before`, and
// then waits for the next byte without a limit (`without_limit`) or within
// the pause of a key.
bool waits_for_the_next_byte(const TerminalRun& run, long before, long count, bool without_limit) {
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < patience) {
    if (bytes_read(run.pid) >= before + count && waits_without_limit(run.pid) == without_limit) return true;
    std::this_thread::yield();
  }
  return false;
}

// A piece that comes within the pause joins the key: terminal_failures_test.cc
// holds the pause still for that, which no scheduling can do here.

// Once the pause has run out, the first piece was no key, and is dropped:
// the second is keys of its own, '5' the first of them.
TEST_F(TerminalTest, APieceThatComesAfterThePauseStartsTheNextKey) {
  ASSERT_NO_FATAL_FAILURE(start_waiting_for_key());
  const long before = bytes_read(run_.pid);
  type(run_, "\x1b[1;");
  ASSERT_TRUE(waits_for_the_next_byte(run_, before, 4, true));  // the pause has run out
  type(run_, "5C");
  EXPECT_TRUE(exited_with(wait_for_exit(run_), '5'));
  EXPECT_EQ(unread_input(run_), 0u);  // the C came with the key, and is dropped
  EXPECT_TRUE(mode_given_back());
}

// ---- failures of reading and writing -------------------------------------------

// The dialogue's texts, the help and the version alike.
TEST(WithoutTerminalTest, AFailedWriteIsReported) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
    for (const bool closed : {false, true}) {
      const std::string what = (arguments.empty() ? "the dialogue" : arguments[0]) + (closed ? ", closed" : ", full");
      Redirections redirections;
      redirections.stdout_path = "/dev/full";
      redirections.close_stdout = closed;
      const FinishedRun run = run_without_terminal("1 2 1 3 1 6\n", redirections, arguments);
      EXPECT_EQ(run.exit_status, 1) << what;
      EXPECT_EQ(run.standard_error, "Errore: scrittura sull'output standard non riuscita.\n") << what;
    }
  }
}

TEST(WithoutTerminalTest, AFailedReadIsReported) {
  Redirections redirections;
  redirections.stdin_path = "/";  // a folder: reading it fails
  const FinishedRun run = run_without_terminal("", redirections);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.standard_output, kPrompt + "\n");
  EXPECT_EQ(run.standard_error,
            "Errore: lettura dell'input non riuscita (numeratore della prima frazione).\n");
}

}  // namespace
