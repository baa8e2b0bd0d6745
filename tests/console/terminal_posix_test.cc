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
#include <string>
#include <thread>

#include "dialogue.h"
#include "program_runner.h"
#include "terminal_runner.h"

namespace {

// On a terminal every line end comes out as "\r\n".
std::string on_terminal(const std::string& text) {
  std::string shown;
  for (const char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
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

  // Starts the program and waits for its prompt.
  void start(TerminalStart how = {}) {
    run_ = start_on_terminal(how);
    ASSERT_TRUE(wait_for_output(run_, on_terminal(kPrompt + "\n")));
  }

  // Starts the program with the six values from a file, and waits for the key
  // wait to begin.
  void start_waiting_for_key(TerminalStart how = {}) {
    const InputFile input("1 2 1 3 1 6\n");
    how.stdin_path = input.path();
    start(how);
    ASSERT_TRUE(wait_for_raw_mode(run_));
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

TEST_F(TerminalTest, ValuesTypedOnOneLine) {
  start();
  type(run_, "1 2 1 3 1 6\n");
  const int status = press("a");
  EXPECT_TRUE(exited_with(status, 97));
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n1 2 1 3 1 6\n" + results(6, 6)));
  EXPECT_TRUE(mode_given_back());
}

TEST_F(TerminalTest, ValuesTypedOnePerLine) {
  start();
  type(run_, "2\n4\n3\n9\n5\n10\n");
  EXPECT_TRUE(exited_with(press("z"), 'z'));
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n2\n4\n3\n9\n5\n10\n" + results(6, 8)));
}

TEST_F(TerminalTest, InputFromAFileStillWaitsForAKeyAtTheTerminal) {
  const InputFile input("1 -7 1 3 1 1");  // no final line end
  start({input.path()});
  EXPECT_TRUE(wait_for_output(run_, "25 / 21"));
  EXPECT_TRUE(exited_with(press("q"), 'q'));
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n" + results(21, 25)));
  EXPECT_TRUE(mode_given_back());
}

TEST_F(TerminalTest, AKeyTypedAheadEndsTheWaitAtOnce) {
  start();
  type(run_, "1 2 1 2 1 2\nk");  // the key comes before the results are shown
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 'k'));
  EXPECT_NE(run_.output.find(on_terminal(results(2, 3))), std::string::npos);
  EXPECT_TRUE(mode_given_back());
}

TEST_F(TerminalTest, OnlyTheFirstOfTheKeysTypedAheadIsTaken) {
  start_waiting_for_key();
  type(run_, "xy");
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 'x'));
  EXPECT_EQ(unread_input(run_), 1u);  // the y, left for whatever reads next
}

TEST_F(TerminalTest, AZeroDenominatorIsRefusedWithoutTheKeyWait) {
  start();
  type(run_, "1 0 1 1 1 1\n");
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 1));
  EXPECT_EQ(run_.output, on_terminal(kPrompt + "\n1 0 1 1 1 1\n" +
                                     "Errore: il denominatore della prima frazione e' zero.\n"));
  EXPECT_TRUE(mode_given_back());
}

TEST_F(TerminalTest, TheInterruptKeyWhileTypingEndsTheProgramAsUsual) {
  start();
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

class KeyTest : public TerminalTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, ExitsWithTheKeysCodeAndLeavesNoByteOfIt) {
  start_waiting_for_key();
  EXPECT_TRUE(exited_with(press(GetParam().bytes), GetParam().exit_status));
  EXPECT_EQ(unread_input(run_), 0u);
  EXPECT_TRUE(mode_given_back());
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyTest,
    testing::Values(KeyCase{"Letter", "a", 97}, KeyCase{"CtrlC", "\x03", 3},
                    KeyCase{"CtrlZ", "\x1a", 26}, KeyCase{"Enter", "\r", 13},
                    KeyCase{"AccentedE", "\xc3\xa8", 232}, KeyCase{"Euro", "\xe2\x82\xac", '?'},
                    KeyCase{"Up", "\x1b[A", 0}, KeyCase{"CtrlRight", "\x1b[1;5C", 0},
                    KeyCase{"F5", "\x1b[15~", 0}, KeyCase{"F1", "\x1bOP", 0},
                    KeyCase{"LoneEsc", "\x1b", 27}, KeyCase{"AltX", "\x1bx", 'x'},
                    KeyCase{"TildeNumber", "\x1b[35~", 0}, KeyCase{"RxvtShiftInsert", "\x1b[2$", 0},
                    KeyCase{"ConsoleKeypadFive", "\x1b[G", 0}, KeyCase{"EightBitUp", "\x9b" "A", 0},
                    KeyCase{"ShiftAWithItsCharacter", "\x1b[97;2u", 'A'},
                    KeyCase{"MouseReportThenLetter", "\x1b[<0;10;5Mq", 'q'},
                    KeyCase{"PasteThenLetter", "\x1b[200~1 2 3\r\x1b[201~z", 'z'}),
    [](const auto& test) { return std::string(test.param.name); });

class SignalTest : public TerminalTest, public testing::WithParamInterface<int> {};

TEST_P(SignalTest, TheModeIsGivenBackWhenASignalEndsTheWait) {
  start_waiting_for_key();
  kill(run_.pid, GetParam());
  const int status = wait_for_exit(run_);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), GetParam());
  EXPECT_TRUE(mode_given_back());
}

INSTANTIATE_TEST_SUITE_P(Table, SignalTest, testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

// Started with them ignored, as by nohup or as a background job of sh, the
// program keeps them ignored while it waits: they neither end it nor its wait.
TEST_F(TerminalTest, SignalsStartedIgnoredStayIgnoredDuringTheWait) {
  TerminalStart how;
  how.ending_signals_ignored = true;
  start_waiting_for_key(how);
  // A signal that is not ignored would be pending once kill returns, and
  // would end the program before it reads the key.
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) kill(run_.pid, signal_number);
  type(run_, "s");
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 's'));
  EXPECT_TRUE(mode_given_back());
}

// ---- the pause that a key's sequence may take -----------------------------

// A terminal on a slow link may deliver a key's bytes in pieces: a gap far
// below the pause still makes one key, and the byte after a lone Esc that
// comes far beyond it is a key of its own.
TEST_F(TerminalTest, ASequenceInTwoPiecesIsOneKey) {
  start_waiting_for_key();
  type(run_, "\x1b[1;");
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  type(run_, "5C");
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 0));
  EXPECT_EQ(unread_input(run_), 0u);
  EXPECT_TRUE(mode_given_back());
}

TEST_F(TerminalTest, EscThenALetterLongAfterIsEscAlone) {
  start_waiting_for_key();
  type(run_, "\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  type(run_, "a");
  EXPECT_TRUE(exited_with(wait_for_exit(run_), 27));
  EXPECT_EQ(unread_input(run_), 1u);  // the a, left for whatever reads next
  EXPECT_TRUE(mode_given_back());
}

// ---- failures of reading and writing -------------------------------------------

TEST(WithoutTerminalTest, AFailedWriteIsReported) {
  for (const bool closed : {false, true}) {
    Redirections redirections;
    redirections.stdout_path = "/dev/full";
    redirections.close_stdout = closed;
    const FinishedRun run = run_without_terminal("1 2 1 3 1 6\n", redirections);
    EXPECT_EQ(run.exit_status, 1) << (closed ? "closed" : "full");
    EXPECT_EQ(run.standard_error, "Errore: scrittura sull'output standard non riuscita.\n");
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
