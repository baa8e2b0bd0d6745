// The key wait when one of the terminal's calls fails: each is made to fail
// in turn, through the table of calls, in a child process whose controlling
// terminal is a new pseudo-terminal. The wait must answer -1 (or the key,
// where the failure cannot touch it) and leave the terminal in the mode it had.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys/key_reader.h"
#include "console/terminal/system_calls.h"
#include "console/terminal/terminal.h"
#include "support/named_rows.h"
#include "support/terminal_modes.h"

namespace {

enum class Call { open, tcgetattr, tcsetattr, tcflush, tcgetpgrp, tcsetpgrp, ppoll, read, write, close };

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
    [](int fd, int queue) { return fails_now(Call::tcflush) ? -1 : ::tcflush(fd, queue); },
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

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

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

  // Runs `wait` in a child whose controlling terminal is the pseudo-terminal,
  // while `play` plays the user here; returns the child's exit status.
  template <typename Wait, typename Play>
  int in_child(Wait wait, Play play) {
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      if (open(slave_name_.c_str(), O_RDWR) < 0) _exit(100);  // the session's terminal now
      _exit(wait());
    }
    play();
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The user's part: an 'a' typed once the terminal is raw, or nothing.
  void press_a() const {
    EXPECT_TRUE(wait_for_raw_mode(slave_));
    EXPECT_EQ(write(master_, "a", 1), 1);
  }
  static void nothing() {}

  // Runs the wait with `failure` in a child; returns its answer as an exit status.
  int wait_in_child(const FailureCase& failure) {
    const auto wait = [&failure] {
      return failure.start == Start::background ? wait_in_a_group_of_its_own(failure) : wait_with(failure);
    };
    if (failure.after_a_key) return in_child(wait, [this] { press_a(); });
    return in_child(wait, nothing);
  }

  static int wait_with(const FailureCase& failure) {
    setenv("TERM", "xterm", 1);  // a terminal that is asked to mark pastes
    failing_call = failure.call;
    uses_left = failure.use;
    terminal_system_calls = kFailing;
    return wait_for_key() & 0xff;
  }

  // A session's leader cannot leave its group: its child waits, in the
  // background, with SIGTTOU as a shell's jobs have it.
  static int wait_in_a_group_of_its_own(const FailureCase& failure) {
    const pid_t waiting = fork();
    if (waiting == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_DFL);
      _exit(wait_with(failure));
    }
    int status = 0;
    waitpid(waiting, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
  }

  // What the wait wrote to the terminal, once it has all come through: a
  // marker written after it comes out after it.
  std::string written_to_the_terminal() const {
    constexpr std::string_view kMarker = "\x01end\x02";
    if (write(slave_, kMarker.data(), kMarker.size()) != static_cast<ssize_t>(kMarker.size())) return "?";
    std::string output;
    while (output.find(kMarker) == std::string::npos) {
      char buffer[256];
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) return "?";
      output.append(buffer, static_cast<std::size_t>(count));
    }
    return output.substr(0, output.find(kMarker));
  }

  // Whether the terminal is left not marking pastes: it was never asked to,
  // or asked to stop after it was.
  bool left_not_marking_pastes() const {
    const std::string output = written_to_the_terminal();
    const std::size_t asked = output.rfind("\x1b[?2004h");
    return asked == std::string::npos || output.find("\x1b[?2004l", asked) != std::string::npos;
  }

  // How many bytes wait unread in the terminal's input.
  std::size_t unread_input() const {
    int count = -1;
    return ioctl(slave_, FIONREAD, &count) == 0 ? static_cast<std::size_t>(count) : 9999;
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
  // But where the request to stop is what fails.
  if (GetParam().call != Call::write || GetParam().use != 2) {
    EXPECT_TRUE(left_not_marking_pastes());
  }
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
    // Nor does dropping what was left in the input after it.
    {"DroppingWhatIsLeft", Call::tcflush, 1, true, 'a'},
};
INSTANTIATE_TEST_SUITE_P(Table, TerminalFailureTest, testing::ValuesIn(kFailures), row_name);

// The key was read, but the mode could not be given back: the answer says
// so, rather than the key's code.
TEST_F(TerminalFailureTest, AFailedGivingBackAnswersMinusOne) {
  EXPECT_EQ(wait_in_child({"GivingTheModeBack", Call::tcsetattr, 2, true, 255}), 255);
}

// Reading the terminal fails with a line waiting: the line is dropped with
// the mode given back, as a key's burst would be.
TEST_F(TerminalFailureTest, AFailedReadDropsWhatWaits) {
  const int answer = in_child([] { return wait_with({"ReadingAByte", Call::read, 1, true, 255}); }, [this] {
    EXPECT_TRUE(wait_for_raw_mode(slave_));
    EXPECT_EQ(write(master_, "echo PWNED\r", 11), 11);
  });
  EXPECT_EQ(answer, 255);
  EXPECT_EQ(unread_input(), 0u);
  EXPECT_TRUE(mode_is(before_));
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
  }, nothing);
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
  }, [this] { press_a(); });
  EXPECT_EQ(answer, 'a');
  EXPECT_TRUE(mode_is(before_));
}

// The pause within a key, held still: the wait's timed ppoll, once nothing
// is there to read, tells the test the pause it asks for and waits until
// the test has written the key's second piece, which the ppoll then finds
// within the pause, however late the process is scheduled.
int pause_asked[2];     // the child tells the pause in milliseconds here
int piece_written[2];   // and waits here until the second piece is there

int ppoll_that_waits_for_the_second_piece(pollfd* fds, nfds_t count, const timespec* timeout,
                                          const sigset_t* mask) {
  static bool held = false;
  pollfd now = fds[0];
  if (timeout != nullptr && !held && ::poll(&now, 1, 0) == 0) {
    held = true;
    const long pause_ms = timeout->tv_sec * 1000 + timeout->tv_nsec / 1000000;
    char piece = 0;
    if (write(pause_asked[1], &pause_ms, sizeof pause_ms) != sizeof pause_ms ||
        read(piece_written[0], &piece, 1) != 1) {
      _exit(102);
    }
  }
  return ::ppoll(fds, count, timeout, mask);
}

// A terminal on a slow link may deliver a key's bytes in pieces: a piece that
// comes within the pause, a second once the sequence has begun, still makes
// one key with the first.
TEST_F(TerminalFailureTest, ASecondPieceWithinThePauseMakesOneKey) {
  ASSERT_EQ(pipe(pause_asked), 0);
  ASSERT_EQ(pipe(piece_written), 0);
  long pause_ms = -1;
  const int answer = in_child([] {
    terminal_system_calls.ppoll = ppoll_that_waits_for_the_second_piece;
    return wait_for_key() & 0xff;
  }, [&] {
    EXPECT_TRUE(wait_for_raw_mode(slave_));
    EXPECT_EQ(write(master_, "\x1b[1;", 4), 4);
    EXPECT_EQ(read(pause_asked[0], &pause_ms, sizeof pause_ms), static_cast<ssize_t>(sizeof pause_ms));
    EXPECT_EQ(write(master_, "5C", 2), 2);
    EXPECT_EQ(write(piece_written[1], "", 1), 1);
  });
  for (const int fd : {pause_asked[0], pause_asked[1], piece_written[0], piece_written[1]}) close(fd);
  EXPECT_EQ(pause_ms, kSequencePauseMs);
  EXPECT_EQ(answer, 0);  // Ctrl+Right, a key without a character
  EXPECT_TRUE(mode_is(before_));
}

// SIGTTOU sent by the process to itself as its raw mode is set, while the
// wait holds the stopping signals: it must wait for the wait to wait for a
// byte.
int tcsetattr_that_sends_sigttou(int fd, int when, const termios* mode) {
  static bool sent = false;
  const int result = ::tcsetattr(fd, when, mode);
  if (!sent && (mode->c_lflag & ICANON) == 0) {
    sent = true;
    kill(getpid(), SIGTTOU);
  }
  return result;
}

// A stop that comes while the wait takes the terminal is held until the wait
// waits for a byte: the process then stops, with the mode given back, and
// reads the key once continued. In the foreground, and after a start in the
// background, where the wait's own request for the foreground stops it first.
// The session's leader plays the shell: it sees each stop, checks the mode,
// gives its child the foreground and continues it.
class StopWhileTakingTheTerminalTest : public TerminalFailureTest {
 protected:
  // The wait's answer, as an exit status, when it starts in the background or not.
  int answer_when_stopped(bool background) {
    return in_child([this, background] {
      const int tty = open(slave_name_.c_str(), O_RDWR);
      signal(SIGTTOU, SIG_IGN);  // the leader hands the foreground on from the background too
      int go[2];
      if (tty < 0 || pipe(go) != 0) return 110;
      const pid_t waiting = fork();
      if (waiting == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_DFL);
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) _exit(111);
        terminal_system_calls.tcsetattr = tcsetattr_that_sends_sigttou;
        _exit(wait_for_key() & 0xff);
      }
      setpgid(waiting, waiting);
      if (!background && tcsetpgrp(tty, waiting) != 0) return 112;
      if (write(go[1], "", 1) != 1) return 113;
      for (int stops = 0; stops < (background ? 2 : 1); ++stops) {
        int status = 0;
        if (waitpid(waiting, &status, WUNTRACED) != waiting || !WIFSTOPPED(status) ||
            WSTOPSIG(status) != SIGTTOU) {
          return 114;
        }
        termios now{};
        if (tcgetattr(tty, &now) != 0 || (now.c_lflag & ICANON) == 0) return 115;  // stopped raw
        if (tcsetpgrp(tty, waiting) != 0 || kill(waiting, SIGCONT) != 0) return 116;
      }
      if (!wait_for_raw_mode(tty) || write(master_, "a", 1) != 1) return 117;
      int status = 0;
      waitpid(waiting, &status, 0);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 118;
    }, nothing);
  }
};

TEST_F(StopWhileTakingTheTerminalTest, InTheForeground) {
  EXPECT_EQ(answer_when_stopped(false), 'a');
  EXPECT_TRUE(mode_is(before_));
}

TEST_F(StopWhileTakingTheTerminalTest, AfterAStartInTheBackground) {
  EXPECT_EQ(answer_when_stopped(true), 'a');
  EXPECT_TRUE(mode_is(before_));
}

}  // namespace
