// Runs the real program as a child process with no terminal at all (on
// Windows, no console), its standard input and output on pipes. Never on the
// terminal that runs the tests. One source for POSIX and one for Windows
// implement it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a run without a terminal left behind.
struct FinishedRun {
  std::optional<int> exit_status;  // as the platform gives it; empty when a signal ended the run
  std::string standard_output;
  std::string standard_error;
};

// Where standard input and output go instead of the pipes of a run; for the
// tests that run on POSIX only.
struct Redirections {
  const char* stdin_path = nullptr;   // a file to read instead of the input given
  const char* stdout_path = nullptr;  // a file to write ("/dev/full", say) instead of capturing
  bool close_stdout = false;          // no standard output at all
};

// Runs the program with `input` on standard input and no terminal, with the
// command-line `arguments` (plain words, without quotes or spaces).
FinishedRun run_without_terminal(std::string_view input, Redirections redirections = {},
                                 const std::vector<std::string>& arguments = {});

// The exit status that a program whose main returns `code` gives: the low 8
// bits of it on POSIX (-1 gives 255), all of it on Windows, whose exit codes
// have 32 bits.
int exit_status_of(int code);

// `text` as a program writes it to a pipe: with CR LF line ends on Windows.
std::string as_written(std::string_view text);
