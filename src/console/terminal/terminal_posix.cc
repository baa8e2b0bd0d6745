#include "console/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "console/keys/key_reader.h"
#include "console/terminal/input.h"
#include "console/terminal/system_calls.h"

TerminalSystemCalls terminal_system_calls = {
    [](const char* path, int flags) { return ::open(path, flags); },
    ::tcgetattr,
    ::tcsetattr,
    ::tcflush,
    ::tcgetpgrp,
    ::tcsetpgrp,
    ::ppoll,
    ::read,
    ::write,
    ::close,
};

long read_standard_input(char* buffer, long capacity) {
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, static_cast<std::size_t>(capacity));
    if (count >= 0 || errno != EINTR) return count;
  }
}

namespace {

TerminalSystemCalls& calls = terminal_system_calls;

// ---- the state of the wait ------------------------------------------------------

// The one record of a key wait, which its signal handlers read too. The modes
// are written only while the handlers are blocked.
struct WaitState {
  int fd = -1;                          // the terminal: /dev/tty
  termios mode_before{};                // the mode to give back
  termios raw{};                        // the wait's raw mode, made from mode_before
  volatile sig_atomic_t has_modes = 0;  // whether mode_before and raw hold
  volatile sig_atomic_t continued = 0;  // stopped and continued: take the terminal again
  bool marks_pastes = false;            // the terminal is asked to mark pastes with the raw mode
  sigset_t mask_before{};               // the signal mask that the wait began with
  struct sigaction stop_action {};      // the stopping signals' handler, put back after each stop
};

WaitState state;

// ---- terminal modes ---------------------------------------------------------

// No echo, no line editing, no signals or flow control from keys, no
// translation of input bytes: every key reaches the program as its bytes.
termios raw_mode(termios mode) {
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Sets the mode and checks that it took: tcsetattr succeeds when any part of
// a change could be made. TCSANOW, not TCSAFLUSH: keys typed ahead are kept,
// and not TCSADRAIN, which would hang while output is stopped by flow control.
bool set_mode(int fd, const termios& mode) {
  while (calls.tcsetattr(fd, TCSANOW, &mode) != 0) {
    if (errno != EINTR) return false;
  }
  termios now;
  return calls.tcgetattr(fd, &now) == 0 && same_mode(now, mode);
}

// ---- marked pastes -------------------------------------------------------------

// With its raw mode the wait asks the terminal to mark pastes (bracketed
// paste), so that a paste at the wait is skipped whole, as the key reader
// skips a marked paste, instead of its first byte being the key and the rest
// being left for the shell, which would run it. Shells turn the marking off
// before they run a command, and turn it on again for their own line, so the
// wait turns it off wherever it gives the mode back. A terminal without
// escape sequences (TERM unset, empty or dumb) is not asked.
constexpr std::string_view kMarkPastes = "\x1b[?2004h";
constexpr std::string_view kStopMarkingPastes = "\x1b[?2004l";

bool understands_escape_sequences() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// Written to the terminal itself, never to standard output, which may be a
// file. The terminal is open without blocking, so that a terminal whose output
// is stopped (Ctrl+S) cannot hold the wait: the request is then lost.
// Async-signal-safe.
void ask_the_terminal(std::string_view request) {
  if (!state.marks_pastes) return;
  while (calls.write(state.fd, request.data(), request.size()) < 0 && errno == EINTR) {
  }
}

// What the wait does with the input left in the terminal as it gives the mode
// back: at its end it drops it, at a stop it leaves it for the shell.
enum class LeftInput { dropped, kept };

// Gives the terminal the mode it had before the wait, if it still has the
// wait's raw mode; any other mode is someone else's (a shell's, after a stop)
// and stays, with its input and its marking of pastes. Called with SIGTTOU
// blocked, so that from the background too the call gives the mode back
// instead of stopping the process. A mode that cannot be read may be the raw
// one, and is given back. False when the mode could not be read or given
// back. Async-signal-safe: the handlers call it.
bool give_the_mode_back(LeftInput left) {
  if (state.has_modes == 0) return true;
  termios now;
  const bool read = calls.tcgetattr(state.fd, &now) == 0;
  if (read && !same_mode(now, state.raw)) return true;
  if (left == LeftInput::dropped) calls.tcflush(state.fd, TCIFLUSH);
  ask_the_terminal(kStopMarkingPastes);
  return set_mode(state.fd, state.mode_before) && read;
}

// ---- signals ----------------------------------------------------------------

// Every signal whose default action ends the process, and that can be caught.
bool ends_the_process(int signal_number) {
  switch (signal_number) {
    case SIGHUP: case SIGINT: case SIGQUIT: case SIGILL: case SIGTRAP: case SIGABRT:
    case SIGBUS: case SIGFPE: case SIGUSR1: case SIGSEGV: case SIGUSR2: case SIGPIPE:
    case SIGALRM: case SIGTERM: case SIGXCPU: case SIGXFSZ: case SIGVTALRM: case SIGPROF:
    case SIGSYS:
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
#ifdef SIGIO
    case SIGIO:
#endif
#if defined(SIGPWR) && SIGPWR != SIGIO
    case SIGPWR:
#endif
#ifdef SIGEMT
    case SIGEMT:
#endif
      return true;
    default:
      return signal_number >= SIGRTMIN && signal_number <= SIGRTMAX;
  }
}

// The signals that stop the process and can be caught: Ctrl+Z in a shell's
// mode, or kill -TSTP, -TTIN, -TTOU.
bool stops_the_process(int signal_number) {
  return signal_number == SIGTSTP || signal_number == SIGTTIN || signal_number == SIGTTOU;
}

bool handled(int signal_number) {
  return ends_the_process(signal_number) || stops_the_process(signal_number) || signal_number == SIGCONT;
}

// The handled signals, SIGTTOU among them: what is blocked while the mode is
// given back.
sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (handled(signal_number)) sigaddset(&set, signal_number);
  }
  return set;
}

void set_default_action(int signal_number) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
}

// The handlers run with every handled signal blocked, SIGTTOU too, so that none
// runs inside another. Only async-signal-safe calls in them: tcgetattr,
// tcsetattr, tcflush, sigaction, sigprocmask and raise.

// The signal is blocked while the handler runs, so it is delivered again,
// now with its default action, as soon as the handler returns: the process
// ends by that signal, with a core dump where the signal makes one. A fault
// of the program itself (SIGSEGV, say) comes again in any case.
void give_back_and_end(int signal_number) {
  give_the_mode_back(LeftInput::dropped);
  set_default_action(signal_number);
  raise(signal_number);
}

void take_again_on_continue(int) { state.continued = 1; }

// A stopping signal: the terminal gets its mode back, then the process
// stops, here, by the same signal with its default action, so that the shell
// reports the stop as it came; once continued it takes the terminal again.
// SIGTTOU comes too when the process asks for the terminal from the
// background, and stops it as the default action would.
void give_back_and_stop(int signal_number) {
  const int saved_errno = errno;
  give_the_mode_back(LeftInput::kept);
  set_default_action(signal_number);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal_number);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(signal_number);
  sigaction(signal_number, &state.stop_action, nullptr);
  state.continued = 1;  // also when nothing could stop the process (its group is orphaned)
  errno = saved_errno;
}

struct sigaction handler_action(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_mask = handled_signals();
  return action;
}

// The dispositions in force before the wait, given back after it.
struct SavedActions {
  std::array<struct sigaction, NSIG> actions{};
  std::array<bool, NSIG> replaced{};
};

SavedActions install_handlers() {
  SavedActions saved;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!handled(signal_number)) continue;
    const auto i = static_cast<std::size_t>(signal_number);
    if (sigaction(signal_number, nullptr, &saved.actions[i]) != 0) continue;
    // A signal that the process was started to ignore stays ignored.
    if (saved.actions[i].sa_handler == SIG_IGN) continue;
    const struct sigaction action = handler_action(
        stops_the_process(signal_number) ? give_back_and_stop
        : signal_number == SIGCONT       ? take_again_on_continue
                                         : give_back_and_end);
    if (stops_the_process(signal_number)) state.stop_action = action;
    saved.replaced[i] = sigaction(signal_number, &action, nullptr) == 0;
  }
  return saved;
}

void uninstall_handlers(const SavedActions& saved) {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    const auto i = static_cast<std::size_t>(signal_number);
    if (saved.replaced[i]) sigaction(signal_number, &saved.actions[i], nullptr);
  }
}

// Blocks the handled signals, SIGTTOU among them, for its lifetime.
class HandlersBlocked {
 public:
  HandlersBlocked() {
    const sigset_t blocked = handled_signals();
    sigprocmask(SIG_BLOCK, &blocked, &before_);
  }
  ~HandlersBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HandlersBlocked(const HandlersBlocked&) = delete;
  HandlersBlocked& operator=(const HandlersBlocked&) = delete;

 private:
  sigset_t before_;
};

// ---- the foreground -----------------------------------------------------------

bool is_ignored(int signal_number) {
  struct sigaction action;
  return sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// Blocked when the wait began, or ignored.
bool blocked_or_ignored(int signal_number) {
  return sigismember(&state.mask_before, signal_number) == 1 || is_ignored(signal_number);
}

// Asks for the terminal's foreground with SIGTTOU let through (the wait
// keeps it blocked but while it waits for a byte): from the background, the
// signal then stops the process until a shell brings it to the foreground.
int ask_for_the_foreground() {
  sigset_t sigttou, mask;
  sigemptyset(&sigttou);
  sigaddset(&sigttou, SIGTTOU);
  sigprocmask(SIG_UNBLOCK, &sigttou, &mask);
  const int result = calls.tcsetpgrp(state.fd, getpgrp());
  const int saved_errno = errno;
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  errno = saved_errno;
  return result;
}

// A command of an asynchronous list (`command &`) that a shell without job
// control started: POSIX has it start with SIGINT and SIGQUIT ignored. It may
// be in the terminal's foreground process group, the shell's or a subshell's,
// for a moment only: a shell that then takes the terminal back keeps the mode
// that it finds as its own, so raw mode taken then would stay with the shell.
bool started_as_asynchronous_command() { return is_ignored(SIGINT) && is_ignored(SIGQUIT); }

// Waits until the process is in the terminal's foreground process group, the
// only one whose mode of the terminal is the user's: in the background the
// terminal may be in the mode of a shell's line editor. Asking for the
// terminal from the background stops the process by SIGTTOU until it is
// brought to the foreground, and then changes nothing. False when nothing can
// bring it there: SIGTTOU does not stop it, or its process group is orphaned.
bool wait_for_foreground() {
  for (;;) {
    const pid_t foreground = calls.tcgetpgrp(state.fd);
    if (foreground < 0) return false;
    if (foreground == getpgrp()) return true;
    if (blocked_or_ignored(SIGTTOU)) return false;
    if (ask_for_the_foreground() != 0 && errno != EINTR) return false;
  }
}

// Takes the terminal for the wait, at its start and after every stop: the
// mode to give back is the mode it has now, unless that is still the raw
// mode of the wait (the process was stopped by SIGSTOP and nothing changed
// it), and the terminal goes to raw mode. When raw mode does not take, the
// mode it had is put back at once, whatever part of the change was made.
bool take_terminal() {
  if (!wait_for_foreground()) return false;
  termios now;
  if (calls.tcgetattr(state.fd, &now) != 0) return false;
  if (state.has_modes == 0 || !same_mode(now, state.raw)) {
    const HandlersBlocked blocked;
    state.mode_before = now;
    state.raw = raw_mode(now);
    state.has_modes = 1;
  }
  if (set_mode(state.fd, state.raw)) {
    ask_the_terminal(kMarkPastes);
    return true;
  }
  const HandlersBlocked blocked;
  set_mode(state.fd, state.mode_before);
  state.has_modes = 0;
  return false;
}

// ---- reading one key --------------------------------------------------------

enum class Arrival { byte, nothing_in_time, stopped_and_continued, failure };

// Reads one byte, waiting at most timeout_ms (-1: without limit). One byte at
// a time, so that no byte after the key is taken from the terminal. The
// stopping signals and SIGCONT are let through only while it waits
// (`waiting_mask`), so that a continuation is seen before the next wait.
Arrival read_byte(int timeout_ms, const sigset_t& waiting_mask, unsigned char& byte) {
  for (;;) {
    if (state.continued != 0) return Arrival::stopped_and_continued;
    pollfd ready = {state.fd, POLLIN, 0};
    const timespec timeout = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    const int polled = calls.ppoll(&ready, 1, timeout_ms < 0 ? nullptr : &timeout, &waiting_mask);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return Arrival::failure;
    if (polled == 0) return Arrival::nothing_in_time;
    const ssize_t count = calls.read(state.fd, &byte, 1);
    if (count == 1) return Arrival::byte;
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return Arrival::failure;  // end of file: the terminal hung up
  }
}

// The next byte of a key for the key reader, kNothingInTime when none came
// within wait_ms (-1: without limit), kReadFailed when reading fails or the
// terminal cannot be taken again after a stop.
int next_key_byte(int wait_ms, const sigset_t& waiting_mask) {
  for (;;) {
    unsigned char byte;
    switch (read_byte(wait_ms, waiting_mask, byte)) {
      case Arrival::byte: return byte;
      case Arrival::nothing_in_time: return kNothingInTime;
      case Arrival::failure: return kReadFailed;
      case Arrival::stopped_and_continued:
        state.continued = 0;
        if (!take_terminal()) return kReadFailed;
        break;  // the bytes so far keep their pause
    }
  }
}

// ---- what is left in the input ---------------------------------------------------

// The milliseconds from `start` to now.
long milliseconds_since(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// What waits in the terminal's input once the program has read what it reads
// (the key, or the values that it refuses) came with it: the rest of a paste,
// or of a burst of lines. None of it is for the shell that reads the terminal
// next, which would run its lines as commands. Drops what waits, when `dropping`
// or anything waits, and then all that comes within the pause of a key after
// it, for a second at most, so that a terminal that never falls silent cannot
// hold the program.
void drop_the_rest_of_the_burst(int fd, bool dropping) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (milliseconds_since(start) <= 1000) {
    const timespec pause = {0, dropping ? kEscapePauseMs * 1000000L : 0};
    pollfd ready = {fd, POLLIN, 0};
    const int polled = calls.ppoll(&ready, 1, &pause, nullptr);
    if (polled < 0 && errno == EINTR) continue;
    const bool waiting = polled > 0 && (ready.revents & POLLIN) != 0;
    if (!waiting && !dropping) return;
    if (calls.tcflush(fd, TCIFLUSH) != 0 || !waiting) return;
    dropping = true;
  }
}

}  // namespace

bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool terminal_closes_at_exit() { return false; }

void drop_unread_input() {
  if (isatty(STDIN_FILENO) != 1 || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
  // In line mode a line not yet ended is invisible to ppoll: it is dropped
  // whatever ppoll says.
  drop_the_rest_of_the_burst(STDIN_FILENO, true);
}

std::int32_t wait_for_key() {
  if (started_as_asynchronous_command()) return -1;
  const int fd = calls.open("/dev/tty", O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;

  // Stops and continuations are taken only while the wait waits for a byte,
  // never while it changes the mode (a stop then would find the mode half
  // taken); the handlers go in before the mode changes and come out after it
  // is given back, so that no signal finds the terminal raw without a handler.
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) sigaddset(&stops, signal_number);
  sigprocmask(SIG_BLOCK, &stops, &state.mask_before);
  state.fd = fd;
  state.has_modes = 0;
  state.continued = 0;
  state.marks_pastes = understands_escape_sequences();
  const SavedActions previous_actions = install_handlers();

  std::int32_t code = -1;
  if (take_terminal()) {
    code = read_key([](int wait_ms) { return next_key_byte(wait_ms, state.mask_before); }).value_or(-1);
    drop_the_rest_of_the_burst(fd, false);
  }
  {
    const HandlersBlocked blocked;
    if (!give_the_mode_back(LeftInput::dropped)) code = -1;
    state.has_modes = 0;
  }

  uninstall_handlers(previous_actions);
  sigprocmask(SIG_SETMASK, &state.mask_before, nullptr);
  calls.close(fd);  // the mode is back: a failed close takes nothing from the key
  return code;
}
