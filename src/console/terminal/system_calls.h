// The calls of the key wait that tests must reach, through one table: on a
// POSIX terminal, tests put a failing call in its place to check what the
// wait does when that call fails; on a Windows console, they see which
// handler the wait registers, to call it as Windows would. The program
// itself never changes the table.
#pragma once

#ifdef _WIN32

#include <windows.h>

struct TerminalSystemCalls {
  // The handler that gives the mode back when the process is ended.
  BOOL(WINAPI* set_console_ctrl_handler)(PHANDLER_ROUTINE handler, BOOL add);
};

#else

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>

struct TerminalSystemCalls {
  int (*open)(const char* path, int flags);                 // of /dev/tty
  int (*tcgetattr)(int fd, termios* mode);                  // reading the mode
  int (*tcsetattr)(int fd, int when, const termios* mode);  // raw mode, and giving it back
  int (*tcflush)(int fd, int queue);                        // dropping what is left of a paste
  pid_t (*tcgetpgrp)(int fd);                               // whose the foreground is
  int (*tcsetpgrp)(int fd, pid_t group);                    // asking for it from the background
  int (*ppoll)(pollfd* fds, nfds_t count, const timespec* timeout,
               const sigset_t* mask);                       // waiting for a byte
  ssize_t (*read)(int fd, void* buffer, std::size_t size);         // a byte of the key
  ssize_t (*write)(int fd, const void* bytes, std::size_t size);  // asking to mark pastes
  int (*close)(int fd);                                            // of /dev/tty, at the end
};

#endif

extern TerminalSystemCalls terminal_system_calls;
