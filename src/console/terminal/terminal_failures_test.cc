// The key wait when one of the terminal's calls fails: each is made to fail
// in turn, through the table of calls, in a child process whose controlling
// terminal is a new pseudo-terminal. The wait must answer -1 (or the key,
// where the failure cannot touch it) and leave the terminal in the mode it had.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "console/terminal/system_calls.h"
#include "console/terminal/terminal.h"
#include "support/named_rows.h"
#include "support/terminal_modes.h"

namespace {

enum class Call { open, tcgetattr, tcsetattr, tcgetpgrp, tcsetpgrp, ppoll, read, write, close };

// The call that fails, and at which of its uses (1 the first).
Call failing_call;
int uses_left;

bool fails_now(Call call) {
  if (call != failing_call || --uses_left != 0) return false;
  errno = EIO;
  return true;
}

const TerminalSystemCalls kFailing = {
    [](const char* path, int flags) { return fails_now(Call::open) ? -1 : ::open(path, flags); },
    [](int fd, termios* mode) { return fails_now(Call::tcgetattr) ? -1 : ::tcgetattr(fd, mode); },
    [](int fd, int when, const termios* mode) {
      return fails_now(Call::tcsetattr) ? -1 : ::tcsetattr(fd, when, mode);
    },
    [](int fd) { return fails_now(Call::tcgetpgrp) ? pid_t{-1} : ::tcgetpgrp(fd); },
    [](int fd, pid_t group) { return fails_now(Call::tcsetpgrp) ? -1 : ::tcsetpgrp(fd, group); },
    [](pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
      return fails_now(Call::ppoll) ? -1 : ::ppoll(fds, count, timeout, mask);
    },
    [](int fd, void* buffer, std::size_t size) -> ssize_t {
      return fails_now(Call::read) ? -1 : ::read(fd, buffer, size);
    },
    [](int fd, const void* bytes, std::size_t size) -> ssize_t {
      return fails_now(Call::write) ? -1 : ::write(fd, bytes, size);
    },
    [](int fd) { return fails_now(Call::close) ? (::close(fd), -1) : ::close(fd); },
};

enum class Start {
  foreground,  // the wait starts in the terminal's foreground process group
  background,  // in another group of the session, so that it must ask for the terminal
};

struct FailureCase {
  const char* name;
  Call call;
  int use;
  bool after_a_key;  // the failure comes only once a key is typed (an 'a')
  int answer;        // the wait's answer, as an exit status
  Start start = Start::foreground;
};

class TerminalFailureTest : public testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_name_ = ptsname(master_);
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }

  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  // Runs the wait in a child whose terminal is the pseudo-terminal; returns
  // its answer as an exit status.
  int wait_in_child(const FailureCase& failure) {
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      const int terminal = open(slave_name_.c_str(), O_RDWR);  // the session's terminal now
      if (terminal < 0) _exit(100);
      if (failure.start == Start::background) wait_in_a_group_of_its_own(failure);
      wait_here(failure);
    }
    if (failure.after_a_key) {
      EXPECT_TRUE(wait_for_raw_mode(slave_));
      EXPECT_EQ(write(master_, "a", 1), 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs `wait` in a child whose terminal is the pseudo-terminal, with an
  // 'a' typed once the terminal is raw when `key` is set; returns its exit
  // status.
  template <typename Wait>
  int in_child(Wait wait, bool key) {
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      if (open(slave_name_.c_str(), O_RDWR) < 0) _exit(100);
      _exit(wait());
    }
    if (key) {
      EXPECT_TRUE(wait_for_raw_mode(slave_));
      EXPECT_EQ(write(master_, "a", 1), 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  [[noreturn]] static void wait_here(const FailureCase& failure) {
    setenv("TERM", "xterm", 1);  // a terminal that is asked to mark pastes
    failing_call = failure.call;
    uses_left = failure.use;
    terminal_system_calls = kFailing;
    _exit(wait_for_key() & 0xff);
  }

  // A session's leader cannot leave its group: its child waits, in the
  // background, with SIGTTOU as a shell's jobs have it.
  [[noreturn]] static void wait_in_a_group_of_its_own(const FailureCase& failure) {
    const pid_t waiting = fork();
    if (waiting == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_DFL);
      wait_here(failure);
    }
    int status = 0;
    waitpid(waiting, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 101);
  }

  bool mode_is(const termios& expected) const {
    termios now{};
    return tcgetattr(slave_, &now) == 0 && same_mode(now, expected);
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
  termios before_{};
};

TEST_P(TerminalFailureTest, AnswersWithTheModeAsItWas) {
  EXPECT_EQ(wait_in_child(GetParam()), GetParam().answer);
  EXPECT_TRUE(mode_is(before_));
}

const FailureCase kFailures[] = {
    {"OpeningTheTerminal", Call::open, 1, false, 255},
    {"ReadingItsMode", Call::tcgetattr, 1, false, 255},
    {"AskingWhoseTheForegroundIs", Call::tcgetpgrp, 1, false, 255},
    {"AskingForTheForeground", Call::tcsetpgrp, 1, false, 255, Start::background},
    {"SettingRawMode", Call::tcsetattr, 1, false, 255},
    {"CheckingRawMode", Call::tcgetattr, 2, false, 255},
    {"WaitingForAByte", Call::ppoll, 1, false, 255},
    {"ReadingAByte", Call::read, 1, true, 255},
    {"ReadingTheModeAtTheEnd", Call::tcgetattr, 3, true, 255},
    {"ClosingTheTerminal", Call::close, 1, true, 'a'},
    // Marking pastes is a request, which the key does not depend on.
    {"AskingToMarkPastes", Call::write, 1, true, 'a'},
    {"AskingToStopMarkingPastes", Call::write, 2, true, 'a'},
};
INSTANTIATE_TEST_SUITE_P(Table, TerminalFailureTest, testing::ValuesIn(kFailures), row_name);

// The key was read, but the mode could not be given back: the answer says
// so, rather than the key's code.
TEST_F(TerminalFailureTest, AFailedGivingBackAnswersMinusOne) {
  EXPECT_EQ(wait_in_child({"GivingTheModeBack", Call::tcsetattr, 2, true, 255}), 255);
}

// Reading the terminal's mode fails every time: the answer is -1, and no
// mode is ever set.
TEST_F(TerminalFailureTest, AModeThatNeverReadsIsNeverSet) {
  static int modes_set;
  const int answer = in_child([] {
    terminal_system_calls.tcgetattr = [](int, termios*) {
      errno = EIO;
      return -1;
    };
    terminal_system_calls.tcsetattr = [](int fd, int when, const termios* mode) {
      ++modes_set;
      return ::tcsetattr(fd, when, mode);
    };
    const int code = wait_for_key() & 0xff;
    return modes_set == 0 ? code : 200;
  }, false);
  EXPECT_EQ(answer, 255);
  EXPECT_TRUE(mode_is(before_));
}

// The flag that the C library adds to every action it sets, for its own
// return from handlers (SA_RESTORER, which its headers do not show): an
// action set back as it was read may carry it where the first had none.
constexpr int kLibraryRestorer = 0x04000000;

// What the wait changes of the process's signals it changes back: after it,
// the mask and every signal's action are what they were before.
TEST_F(TerminalFailureTest, TheSignalMaskAndActionsAreAsTheyWere) {
  const int answer = in_child([] {
    struct sigaction own = {};
    own.sa_handler = [](int) {};
    own.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &own, nullptr);
    signal(SIGTERM, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    const auto snapshot = [] {
      std::vector<std::string> seen;
      sigset_t mask;
      sigprocmask(SIG_BLOCK, nullptr, &mask);
      for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        struct sigaction action = {};
        sigaction(signal_number, nullptr, &action);
        std::string row = std::to_string(sigismember(&mask, signal_number)) + " " +
                          std::to_string(reinterpret_cast<std::uintptr_t>(action.sa_handler)) + " " +
                          std::to_string(action.sa_flags & ~kLibraryRestorer);
        for (int other = 1; other < NSIG; ++other) row += std::to_string(sigismember(&action.sa_mask, other));
        seen.push_back(row);
      }
      return seen;
    };
    const std::vector<std::string> before = snapshot();
    const int code = wait_for_key() & 0xff;
    return snapshot() == before ? code : 201;
  }, true);
  EXPECT_EQ(answer, 'a');
  EXPECT_TRUE(mode_is(before_));
}

}  // namespace
