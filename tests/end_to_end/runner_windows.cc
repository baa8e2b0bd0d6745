#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "end_to_end/console_runner.h"
#include "program_command.h"
#include "end_to_end/program_runner.h"

namespace {

// Only a guard against a test that would otherwise hang: no test measures it.
constexpr auto kPatience = std::chrono::seconds(20);

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": error " + std::to_string(GetLastError()));
}

// A path of the build as Windows names it: a path that starts with / was
// written on a POSIX system and is seen through wine, whose drive Z: is /.
std::wstring windows_path(std::string_view path) {
  std::wstring name = path.starts_with('/') ? L"Z:" : L"";
  for (const char c : path) name += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return name;
}

struct Pipe {
  HANDLE read = nullptr, write = nullptr;
};

// A pipe of which the child inherits one end: the one it reads, or the one it writes.
Pipe make_pipe(bool child_reads) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  Pipe pipe;
  if (!CreatePipe(&pipe.read, &pipe.write, &inherited, 0)) fail("CreatePipe");
  SetHandleInformation(child_reads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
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

// Where a child's standard streams go, and on which console it runs.
struct Child {
  HANDLE input, output, error;
  HPCON console = nullptr;  // none: the flags say
  DWORD flags = 0;
};

HANDLE start(const std::wstring& path, const Child& child) {
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child.input;
  startup.StartupInfo.hStdOutput = child.output;
  startup.StartupInfo.hStdError = child.error;
  std::string attributes;
  DWORD flags = child.flags;
  if (child.console != nullptr) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.resize(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size) ||
        !UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE,
                                   child.console, sizeof child.console, nullptr, nullptr)) {
      fail("the pseudoconsole attribute");
    }
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  std::wstring command_line = L"\"" + path + L"\"";
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      flags, nullptr, nullptr, &startup.StartupInfo, &process);
  if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(startup.lpAttributeList);
  if (!started) fail("CreateProcess");
  CloseHandle(process.hThread);
  return process.hProcess;
}

std::optional<int> wait_for(HANDLE process) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(kPatience);
  if (WaitForSingleObject(process, static_cast<DWORD>(milliseconds.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

}  // namespace

// ---- without a console ---------------------------------------------------------

FinishedRun run_without_terminal(std::string_view input, Redirections) {
  Pipe in = make_pipe(true), out = make_pipe(false), err = make_pipe(false);
  Child child = {in.read, out.write, err.write};
  child.flags = DETACHED_PROCESS;  // no console: the key wait finds none
  const HANDLE process = start(windows_path(kProgramCommand[0]), child);
  CloseHandle(in.read);
  CloseHandle(out.write);
  CloseHandle(err.write);

  FinishedRun run;
  std::thread output_reader = read_all(out.read, run.standard_output);
  std::thread error_reader = read_all(err.read, run.standard_error);
  write_all(in.write, input);
  CloseHandle(in.write);
  run.exit_status = wait_for(process);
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

void start_on_console(ConsoleRun& run, std::string_view input) {
  // The console: its input is written here only through key events, and what
  // it shows must be read, or it stops.
  Pipe console_in, console_out;
  if (!CreatePipe(&console_in.read, &console_in.write, nullptr, 0) ||
      !CreatePipe(&console_out.read, &console_out.write, nullptr, 0)) {
    fail("CreatePipe");
  }
  if (FAILED(CreatePseudoConsole({80, 25}, console_in.read, console_out.write, 0, &run.console))) {
    fail("CreatePseudoConsole");
  }
  CloseHandle(console_in.read);
  CloseHandle(console_out.write);
  run.console_pipe_in = console_in.write;
  run.console_pipe_out = console_out.read;
  run.drain = std::thread([handle = run.console_pipe_out] {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    }
  });

  // A holder process on the console lets this process attach to it and take
  // its mode before the program starts.
  Pipe holder_in = make_pipe(true), holder_out = make_pipe(false);
  Child holder = {holder_in.read, holder_out.write, holder_out.write, run.console};
  const HANDLE holder_process = start(windows_path(SOMMA_CONSOLE_HOLDER), holder);
  CloseHandle(holder_in.read);
  CloseHandle(holder_out.write);
  char ready[6];
  DWORD count = 0;
  if (!ReadFile(holder_out.read, ready, sizeof ready, &count, nullptr) || count == 0) {
    fail("the console holder did not start");
  }
  FreeConsole();
  if (!AttachConsole(GetProcessId(holder_process))) fail("AttachConsole");
  run.console_input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
  if (run.console_input == INVALID_HANDLE_VALUE) fail("CONIN$");
  run.mode_before = console_mode(run);
  CloseHandle(holder_in.write);
  wait_for(holder_process);
  CloseHandle(holder_process);
  CloseHandle(holder_out.read);

  Pipe in = make_pipe(true), out = make_pipe(false), err = make_pipe(false);
  run.process = start(windows_path(kProgramCommand[0]), {in.read, out.write, err.write, run.console});
  CloseHandle(in.read);
  CloseHandle(out.write);
  CloseHandle(err.write);
  run.output_reader = read_all(out.read, run.standard_output);
  run.error_reader = read_all(err.read, run.standard_error);
  write_all(in.write, input);
  CloseHandle(in.write);
}

void write_events(const ConsoleRun& run, const std::vector<INPUT_RECORD>& events) {
  DWORD written = 0;
  if (!WriteConsoleInputW(run.console_input, events.data(), static_cast<DWORD>(events.size()),
                          &written) ||
      written != events.size()) {
    fail("WriteConsoleInput");
  }
}

DWORD console_mode(const ConsoleRun& run) {
  DWORD mode = 0;
  if (!GetConsoleMode(run.console_input, &mode)) fail("GetConsoleMode");
  return mode;
}

bool wait_for_raw_mode(const ConsoleRun& run) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while ((console_mode(run) & ENABLE_LINE_INPUT) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(2);
  }
  return true;
}

std::optional<int> wait_for_exit(ConsoleRun& run) {
  const std::optional<int> code = wait_for(run.process);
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
  if (run.output_reader.joinable()) run.output_reader.join();
  if (run.error_reader.joinable()) run.error_reader.join();
  if (run.console_input != INVALID_HANDLE_VALUE) CloseHandle(run.console_input);
  run.console_input = INVALID_HANDLE_VALUE;
  FreeConsole();
  if (run.console != nullptr) ClosePseudoConsole(run.console);
  run.console = nullptr;
  if (run.drain.joinable()) run.drain.join();
  for (HANDLE* pipe : {&run.console_pipe_in, &run.console_pipe_out}) {
    if (*pipe != nullptr) CloseHandle(*pipe);
    *pipe = nullptr;
  }
}
