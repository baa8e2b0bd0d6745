// A POSIX terminal's mode as the tests look at it: compared whole, and
// waited for until the key wait has made it raw.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstring>
#include <thread>

// Whether two terminal modes are the same in every flag and control character.
inline bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Waits until the terminal `fd` is in the key wait's raw mode (no line
// editing, no echo, no signals from keys, unlike a shell's line editor);
// false if that did not come, or its mode cannot be read. The limit is only
// a guard against a test that would otherwise hang.
inline bool wait_for_raw_mode(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  termios mode{};
  while (tcgetattr(fd, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO | ISIG)) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return (mode.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}
