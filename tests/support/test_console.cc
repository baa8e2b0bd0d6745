/*
 * Starts child processes with redirected streams and runs a pseudoconsole that this process joins,
 * types into and inspects. Opening makes the pseudoconsole, then a thread that drains its output,
 * then a holder process on it, whose process id is what this process attaches by. The handles live
 * in the caller's TestConsole, which the later calls read and update. Key events and mode queries
 * go through its input handle, so they need an attached console. Failed Windows calls mostly end
 * in an exception; running out of patience is reported in the return value instead.
 */
#include "support/test_console.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

// Only a guard against a test that would otherwise hang: no test measures it.
constexpr auto kPatience = std::chrono::seconds(20);

// One record stands for one keystroke edge, with a repeat count of 1; fields not set here, such as
// the scan code, stay zero.
INPUT_RECORD key_event(bool down, WORD virtual_key, wchar_t character, DWORD control_keys) {
  INPUT_RECORD record = {};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = control_keys;
  return record;
}

// Opening CONIN$ by name reaches the attached console even when standard input is redirected.
// Reading the mode needs read access; changing it or writing events needs write access.
void open_input(TestConsole& console) {
  console.input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  if (console.input == INVALID_HANDLE_VALUE) fail("CONIN$");
}

}  // namespace

void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": error " + std::to_string(GetLastError()));
}

// ---- processes -------------------------------------------------------------------

std::wstring windows_path(std::string_view path) {
  // For example, /b/t.exe becomes Z:\b\t.exe, while C:/b/t.exe gets no prefix and only has its
  // slashes turned.
  std::wstring name = path.starts_with('/') ? L"Z:" : L"";
  for (const char c : path) name += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return name;
}

Pipe make_pipe(bool child_reads) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  Pipe pipe;
  if (!CreatePipe(&pipe.read, &pipe.write, &inherited, 0)) fail("CreatePipe");
  // Both ends were created inheritable, so the parent's end is taken back out of inheritance.
  // Otherwise the child would hold a copy of it, and closing the parent's write end would not give
  // the child an end of input.
  SetHandleInformation(child_reads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

HANDLE start_process(std::string_view path, const Child& child) {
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
    // This first call only asks for the size: without a buffer it fails by design and fills in the
    // number of bytes needed.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    // The string serves as raw storage for the list, so it must neither be resized nor go away
    // before the list is deleted below.
    attributes.resize(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size) ||
        !UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE,
                                   child.console, sizeof child.console, nullptr, nullptr)) {
      fail("the pseudoconsole attribute");
    }
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  const std::wstring program = windows_path(path);
  std::wstring command_line = L"\"" + program + L"\"";
  for (const std::string& argument : child.arguments) {
    // Arguments are joined by single spaces without quoting, so path /b/t.exe with arguments x and
    // y gives "Z:\b\t.exe" x y.
    command_line += L" " + std::wstring(argument.begin(), argument.end());
  }
  PROCESS_INFORMATION process = {};
  // Handle inheritance must be on for the child to receive its standard streams. CreateProcessW
  // may write into the command line, hence the mutable buffer.
  const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      flags, nullptr, nullptr, &startup.StartupInfo, &process);
  if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(startup.lpAttributeList);
  if (!started) fail("CreateProcess");
  CloseHandle(process.hThread);
  // The caller owns this handle and has to close it.
  return process.hProcess;
}

std::optional<int> wait_for_process(HANDLE process) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(kPatience);
  // The limit comes to 20000 ms. On a timeout the process keeps running and its handle stays open.
  if (WaitForSingleObject(process, static_cast<DWORD>(milliseconds.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  // Codes above the int range turn negative: 0xC0000005 comes back as -1073741819.
  return static_cast<int>(code);
}

// ---- the console -------------------------------------------------------------------

void open_test_console(TestConsole& console, DWORD modes_on) {
  // Its input is written here only through key events, and what it shows
  // must be read, or it stops.
  Pipe console_in, console_out;
  if (!CreatePipe(&console_in.read, &console_in.write, nullptr, 0) ||
      !CreatePipe(&console_out.read, &console_out.write, nullptr, 0)) {
    fail("CreatePipe");
  }
  if (FAILED(CreatePseudoConsole({80, 25}, console_in.read, console_out.write, 0,
                                 &console.console))) {
    fail("CreatePseudoConsole");
  }
  // The pseudoconsole has its own duplicates of these ends. Keeping the write end open here would
  // stop the drain thread from ever seeing the pipe break.
  CloseHandle(console_in.read);
  CloseHandle(console_out.write);
  console.pipe_in = console_in.write;
  console.pipe_out = console_out.read;
  console.drain = std::thread([handle = console.pipe_out] {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    }
  });

  // A process on the console lets this process attach to it.
  Pipe holder_in = make_pipe(true), holder_out = make_pipe(false);
  console.holder = start_process(SOMMA_CONSOLE_HOLDER,
                                 {holder_in.read, holder_out.write, holder_out.write,
                                  console.console});
  CloseHandle(holder_in.read);
  // With this copy closed, the read below returns if the holder exits without writing, rather than
  // blocking forever.
  CloseHandle(holder_out.write);
  console.holder_input = holder_in.write;
  char ready[6];
  DWORD count = 0;
  // Blocks until the holder writes something, which shows that it is running and can be attached
  // to.
  const bool started = ReadFile(holder_out.read, ready, sizeof ready, &count, nullptr) && count > 0;
  CloseHandle(holder_out.read);
  if (!started) fail("the console holder did not start");
  attach(console, GetProcessId(console.holder));
  if (modes_on != 0 && !SetConsoleMode(console.input, console_mode(console) | modes_on)) {
    fail("SetConsoleMode");
  }
  console.mode_before = console_mode(console);
}

void release_holder(TestConsole& console) {
  // A second call does nothing, so closing the console works whether or not a test has already
  // released the holder.
  if (console.holder == nullptr) return;
  CloseHandle(console.holder_input);
  wait_for_process(console.holder);
  CloseHandle(console.holder);
  console.holder = console.holder_input = nullptr;
}

void detach(TestConsole& console) {
  if (console.input != INVALID_HANDLE_VALUE) CloseHandle(console.input);
  console.input = INVALID_HANDLE_VALUE;
  FreeConsole();
}

// A process can have only one console, so the current one is left first. The input handle is
// overwritten without being closed, so call detach before attaching again.
void attach(TestConsole& console, DWORD process_id) {
  FreeConsole();
  if (!AttachConsole(process_id)) fail("AttachConsole");
  open_input(console);
}

INPUT_RECORD press(WORD virtual_key, wchar_t character, DWORD control_keys) {
  return key_event(true, virtual_key, character, control_keys);
}

INPUT_RECORD release(WORD virtual_key, wchar_t character, DWORD control_keys) {
  return key_event(false, virtual_key, character, control_keys);
}

void write_events(const TestConsole& console, const std::vector<INPUT_RECORD>& events) {
  DWORD written = 0;
  // A partial write counts as a failure too.
  if (!WriteConsoleInputW(console.input, events.data(), static_cast<DWORD>(events.size()),
                          &written) ||
      written != events.size()) {
    fail("WriteConsoleInput");
  }
}

DWORD console_mode(const TestConsole& console) {
  DWORD mode = 0;
  if (!GetConsoleMode(console.input, &mode)) fail("GetConsoleMode");
  return mode;
}

bool wait_for_raw_mode(const TestConsole& console) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // An unreadable mode throws from console_mode; false means only that the time ran out.
  while ((console_mode(console) & ENABLE_LINE_INPUT) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(2);
  }
  return true;
}

void close_test_console(TestConsole& console) {
  release_holder(console);
  detach(console);
  // The drain thread must still be reading here, since closing can wait for remaining output to be
  // taken. Closing then breaks the output pipe, which ends the thread's loop and lets the join
  // return; only after that is the handle it reads closed.
  if (console.console != nullptr) ClosePseudoConsole(console.console);
  console.console = nullptr;
  if (console.drain.joinable()) console.drain.join();
  for (HANDLE* pipe : {&console.pipe_in, &console.pipe_out}) {
    if (*pipe != nullptr) CloseHandle(*pipe);
    *pipe = nullptr;
  }
}
