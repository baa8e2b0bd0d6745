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
#include <vector>

struct ConsoleRun {
  HPCON console = nullptr;
  HANDLE console_pipe_in = nullptr;   // the pseudoconsole's own input, held open, unused
  HANDLE console_pipe_out = nullptr;  // what the pseudoconsole shows, read by `drain`
  std::thread drain;
  HANDLE console_input = INVALID_HANDLE_VALUE;  // the console's input, CONIN$, as the program's
  HANDLE process = nullptr;
  DWORD mode_before = 0;  // the console's input mode, taken before the program started
  std::string standard_output, standard_error;
  std::thread output_reader, error_reader;
};

// Starts the program on a new pseudoconsole with `input` on standard input.
// Key events written before the program waits for a key stay in the
// console's input, as keys typed ahead do.
void start_on_console(ConsoleRun& run, std::string_view input);

// Writes key events into the console's input, as if they were typed.
void write_events(const ConsoleRun& run, const std::vector<INPUT_RECORD>& events);

// Waits until the program has put the console's input in raw mode (line
// editing off); false if it did not.
bool wait_for_raw_mode(const ConsoleRun& run);

// The console's input mode now.
DWORD console_mode(const ConsoleRun& run);

// Waits for the program to end and for all it wrote; its exit code, or
// nothing if it did not end.
std::optional<int> wait_for_exit(ConsoleRun& run);

// Ends the program if it still runs, and closes the console.
void finish(ConsoleRun& run);
