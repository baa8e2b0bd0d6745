// A Windows pseudoconsole of the tests' own, which the tests' process is
// attached to, so that it can type at the console and look at its mode; and
// the starting of processes, on it or on no console. Windows only. A process
// has one console at a time, so tests that use one go one at a time.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Ends the test with what failed and Windows' last error.
[[noreturn]] void fail(const char* what);

// ---- processes -------------------------------------------------------------------

struct Pipe {
  HANDLE read = nullptr, write = nullptr;
};

// A pipe of which a child inherits one end: the one it reads, or the one it writes.
Pipe make_pipe(bool child_reads);

// Where a child's standard streams go, and on which console it runs.
struct Child {
  HANDLE input, output, error;
  HPCON console = nullptr;  // none: the flags say
  DWORD flags = 0;
  std::vector<std::string> arguments = {};  // plain words, without quotes or spaces
};

// A path of the build as Windows names it: one written on a POSIX system is
// seen through wine, whose drive Z: is /.
std::wstring windows_path(std::string_view path);

// Starts the executable at `path`, as the build names it, with the child's
// arguments; its process handle.
HANDLE start_process(std::string_view path, const Child& child);

// Waits for a process to end; its exit code, or nothing if it did not end.
std::optional<int> wait_for_process(HANDLE process);

// ---- the console -------------------------------------------------------------------

struct TestConsole {
  HPCON console = nullptr;
  HANDLE pipe_in = nullptr;   // the pseudoconsole's own input, held open, unused
  HANDLE pipe_out = nullptr;  // what the pseudoconsole shows, read by `drain`
  std::thread drain;
  HANDLE holder = nullptr;        // a process on the console, until released
  HANDLE holder_input = nullptr;  // closing it releases the holder
  HANDLE input = INVALID_HANDLE_VALUE;  // the console's input, CONIN$, while attached
  DWORD mode_before = 0;  // the input mode, taken before anything else ran on the console
};

// Opens a new console and attaches the tests' process to it, through a
// holder process that stays on it until `release_holder`; turns on the input
// modes `modes_on` besides the console's own, and takes the mode as it then is.
void open_test_console(TestConsole& console, DWORD modes_on = 0);

// Ends the holder and waits until it is gone from the console.
void release_holder(TestConsole& console);

// The tests' process leaves the console, or comes back to it through a
// process that is on it.
void detach(TestConsole& console);
void attach(TestConsole& console, DWORD process_id);

// A key's event as the console reports it: pressed, or released.
INPUT_RECORD press(WORD virtual_key, wchar_t character, DWORD control_keys = 0);
INPUT_RECORD release(WORD virtual_key, wchar_t character, DWORD control_keys = 0);

// Writes events into the console's input, as if they were typed.
void write_events(const TestConsole& console, const std::vector<INPUT_RECORD>& events);

// The console's input mode now.
DWORD console_mode(const TestConsole& console);

// Waits until the console's input is in raw mode (line editing off); false
// if it did not come.
bool wait_for_raw_mode(const TestConsole& console);

// Detaches and closes the console.
void close_test_console(TestConsole& console);
