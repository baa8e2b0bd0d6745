#include <windows.h>

#include <string>
#include <thread>
#include <utility>

#include "end_to_end/console_runner.h"
#include "end_to_end/program_runner.h"
#include "program_command.h"
#include "support/test_console.h"

namespace {

// Reads a pipe to its end, on a thread of its own, so that no pipe fills up.
std::thread read_all(HANDLE handle, std::string& into) {
  return std::thread([handle, &into] {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &count, nullptr) && count > 0) {
      into.append(buffer, count);
    }
    CloseHandle(handle);
  });
}

void write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return;  // the program ended before reading it all
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace

// ---- without a console ---------------------------------------------------------

FinishedRun run_without_terminal(std::string_view input, Redirections,
                                 const std::vector<std::string>& arguments) {
  Pipe in = make_pipe(true), out = make_pipe(false), err = make_pipe(false);
  Child child = {in.read, out.write, err.write};
  child.flags = DETACHED_PROCESS;  // no console: the key wait finds none
  child.arguments = arguments;
  const HANDLE process = start_process(kProgramCommand[0], child);
  CloseHandle(in.read);
  CloseHandle(out.write);
  CloseHandle(err.write);

  FinishedRun run;
  std::thread output_reader = read_all(out.read, run.standard_output);
  std::thread error_reader = read_all(err.read, run.standard_error);
  write_all(in.write, input);
  CloseHandle(in.write);
  run.exit_status = wait_for_process(process);
  if (!run.exit_status) TerminateProcess(process, 1);
  output_reader.join();
  error_reader.join();
  CloseHandle(process);
  return run;
}

int exit_status_of(int code) { return code; }

std::string as_written(std::string_view text) {
  std::string written;
  for (const char c : text) written += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return written;
}

// ---- on a pseudoconsole ----------------------------------------------------------

void start_on_console(ConsoleRun& run, std::string_view input, ConsoleStart how) {
  open_test_console(run.console);
  if (how.program_alone) detach(run.console);
  Pipe in = make_pipe(true), out = make_pipe(false), err = make_pipe(false);
  run.process = start_process(kProgramCommand[0],
                              {in.read, out.write, err.write, run.console.console});
  CloseHandle(in.read);
  CloseHandle(out.write);
  CloseHandle(err.write);
  run.output_reader = read_all(out.read, run.standard_output);
  run.error_pipe = err.read;  // read once the test waits for its text or for the end
  // The program reads its input only once the holder has left the console,
  // so that it finds there only the processes that the run means it to.
  release_holder(run.console);
  write_all(in.write, input);
  CloseHandle(in.write);
}

bool wait_for_error_output(ConsoleRun& run, std::string_view text) {
  char buffer[256];
  DWORD count = 0;
  while (run.standard_error.find(text) == std::string::npos) {
    if (!ReadFile(run.error_pipe, buffer, sizeof buffer, &count, nullptr) || count == 0) {
      return false;
    }
    run.standard_error.append(buffer, count);
  }
  return true;
}

void attach_to_program(ConsoleRun& run) { attach(run.console, GetProcessId(run.process)); }

std::optional<int> wait_for_exit(ConsoleRun& run) {
  if (run.error_pipe != nullptr) {
    run.error_reader = read_all(std::exchange(run.error_pipe, nullptr), run.standard_error);
  }
  const std::optional<int> code = wait_for_process(run.process);
  if (code) {
    run.output_reader.join();
    run.error_reader.join();
  }
  return code;
}

void finish(ConsoleRun& run) {
  if (run.process != nullptr) {
    TerminateProcess(run.process, 1);
    WaitForSingleObject(run.process, INFINITE);
    CloseHandle(run.process);
    run.process = nullptr;
  }
  if (run.error_pipe != nullptr) CloseHandle(std::exchange(run.error_pipe, nullptr));
  if (run.output_reader.joinable()) run.output_reader.join();
  if (run.error_reader.joinable()) run.error_reader.join();
  close_test_console(run.console);
}
