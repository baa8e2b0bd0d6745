// The calls that the key wait makes on a POSIX terminal, through one table:
// tests put a failing call in its place to check what the wait does when
// that call fails. The program itself never changes the table.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>

struct TerminalSystemCalls {
  int (*open)(const char* path, int flags);                  // of /dev/tty
  int (*tcgetattr)(int fd, termios* mode);                   // reading the mode
  int (*tcsetattr)(int fd, int when, const termios* mode);   // raw mode, and giving it back
  ssize_t (*read)(int fd, void* buffer, std::size_t size);   // a byte of the key
};

extern TerminalSystemCalls terminal_system_calls;
