// Runs the real program on a pseudo-terminal of its own, as its controlling
// terminal, and plays the user at that terminal. POSIX only.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal_modes.h"

// A program running with a pseudo-terminal as its controlling terminal.
struct TerminalRun {
  int master = -1;
  int slave = -1;  // kept open here too: the terminal outlives the program
  pid_t pid = -1;
  termios mode_before{};  // the terminal's mode, taken before the program started
  std::string output;     // what has come out of the terminal so far
};

// How a run on a terminal starts.
struct TerminalStart {
  const char* stdin_path = nullptr;   // standard input from this file instead of the terminal
  const char* stdout_path = nullptr;  // standard output to this file instead of the terminal
  std::vector<int> ignored_signals;  // signals that start ignored, as nohup or sh may start it
  const char* term = "xterm";        // the program's TERM; nullptr: none
  // An interactive shell to start instead, with the prompt kShellPrompt, for
  // the tests to type the command that starts the program (program_command_line).
  std::vector<const char*> shell;
};

// Starts the program on a new pseudo-terminal, in its default (cooked) mode.
// Every signal starts with its default action, unblocked, whatever the tests
// themselves were started with, except the `ignored_signals`; no core files.
TerminalRun start_on_terminal(TerminalStart how = {});

inline constexpr std::string_view kShellPrompt = "shell> ";

// The command that starts the program, as it is typed into a shell.
std::string program_command_line();

// Writes bytes to the terminal as if they were typed.
void type(const TerminalRun& run, std::string_view bytes);

// Reads the terminal's output until it holds `text`; false if it did not come.
bool wait_for_output(TerminalRun& run, std::string_view text);

// Waits until the program has put the terminal in its raw mode (no line
// editing, no echo, no signals from keys, unlike a shell's line editor);
// false if it did not.
bool wait_for_raw_mode(const TerminalRun& run);

// The terminal's current mode.
termios terminal_mode(const TerminalRun& run);

// Waits for the program to end and reads all that it wrote; returns the status
// as waitpid gives it.
int wait_for_exit(TerminalRun& run);

// How many bytes wait in the terminal's input, unread, whole lines or not.
// A partial line counts too, and stands as an ended line afterwards.
std::size_t unread_input(const TerminalRun& run);

// Closes the terminal; ends the program first if it still runs.
void finish(TerminalRun& run);
