// Runs the real program on a pseudoconsole of its own, its standard input
// and output on pipes, and plays the user at that console by writing key
// events into its input. Windows only. The tests' process attaches to the
// console for the run, so runs go one at a time.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "support/test_console.h"

struct ConsoleRun {
  TestConsole console;
  HANDLE process = nullptr;
  HANDLE error_pipe = nullptr;  // standard error, until the reader takes it over
  std::string standard_output, standard_error;
  std::thread output_reader, error_reader;
};

// How a run on a console starts.
struct ConsoleStart {
  // The program alone on the console, as after a start by double-click: the
  // tests' process leaves it first and comes back by `attach_to_program`.
  bool program_alone = false;
};

// Starts the program on a new pseudoconsole with `input` on standard input,
// written once the program is on the console as `how` says. Key events
// written before the program waits for a key stay in the console's input, as
// keys typed ahead do.
void start_on_console(ConsoleRun& run, std::string_view input, ConsoleStart how = {});

// Reads the program's standard error until it holds `text`; false if it
// ended first.
bool wait_for_error_output(ConsoleRun& run, std::string_view text);

// The tests' process comes back to the console of a program started alone.
void attach_to_program(ConsoleRun& run);

// Waits for the program to end and for all it wrote; its exit code, or
// nothing if it did not end.
std::optional<int> wait_for_exit(ConsoleRun& run);

// Ends the program if it still runs, and closes the console.
void finish(ConsoleRun& run);
