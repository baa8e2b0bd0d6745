#include "console/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "console/keys/key_reader.h"

namespace {

// ---- the mode given back when a signal ends the process ---------------------

// What the signal handler must reach: set before the handlers are installed.
int restore_fd = -1;
termios restore_mode;

constexpr std::array<int, 4> kEndingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

extern "C" void restore_mode_and_die(int signal_number) {
  // tcsetattr, sigaction and raise are async-signal-safe. The signal is
  // blocked while the handler runs, so it is delivered, with its default
  // action, as soon as the handler returns.
  tcsetattr(restore_fd, TCSANOW, &restore_mode);
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

// The dispositions in force before the wait, given back after it.
using SavedActions = std::array<struct sigaction, kEndingSignals.size()>;

SavedActions install_restoring_handlers() {
  SavedActions saved{};
  struct sigaction action = {};
  action.sa_handler = restore_mode_and_die;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &saved[i]);
    // A signal that the process was started to ignore stays ignored.
    if (saved[i].sa_handler == SIG_IGN) continue;
    sigaction(kEndingSignals[i], &action, nullptr);
  }
  return saved;
}

void uninstall_handlers(const SavedActions& saved) {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], &saved[i], nullptr);
  }
}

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
  while (tcsetattr(fd, TCSANOW, &mode) != 0) {
    if (errno != EINTR) return false;
  }
  termios now;
  return tcgetattr(fd, &now) == 0 && same_mode(now, mode);
}

// ---- reading one key --------------------------------------------------------

enum class Arrival { byte, nothing_in_time, failure };

// Reads one byte, waiting at most timeout_ms (-1: without limit). One byte at
// a time, so that no byte after the key is taken from the terminal.
Arrival read_byte(int fd, int timeout_ms, unsigned char& byte) {
  for (;;) {
    pollfd ready = {fd, POLLIN, 0};
    const int polled = poll(&ready, 1, timeout_ms);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return Arrival::failure;
    if (polled == 0) return Arrival::nothing_in_time;
    const ssize_t count = read(fd, &byte, 1);
    if (count == 1) return Arrival::byte;
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return Arrival::failure;  // end of file: the terminal hung up
  }
}

// The code of the next key, or -1 when reading fails: bytes read one at a
// time and handed to the key reader, with the pauses that it asks for.
std::int32_t read_key(int fd) {
  KeyReader reader;
  int wait_ms = -1;
  for (;;) {
    unsigned char byte;
    const Arrival arrival = read_byte(fd, wait_ms, byte);
    if (arrival == Arrival::failure) return -1;
    const KeyStep step = arrival == Arrival::byte ? feed_byte(reader, byte) : pause_ran_out(reader);
    if (step.kind == KeyStep::Kind::key) return step.code;
    wait_ms = step.kind == KeyStep::Kind::more ? step.wait_ms : -1;
  }
}

}  // namespace

bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

std::int32_t wait_for_key() {
  const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return -1;
  }

  // The handlers go in before the mode changes and come out after it is
  // given back, so that no signal finds the terminal raw without a handler.
  restore_fd = fd;
  restore_mode = saved;
  const SavedActions previous_actions = install_restoring_handlers();

  std::int32_t code = -1;
  if (set_mode(fd, raw_mode(saved))) code = read_key(fd);
  if (!set_mode(fd, saved)) code = -1;

  uninstall_handlers(previous_actions);
  close(fd);
  return code;
}
