#include "console/terminal/terminal.h"

#include <io.h>
#include <windows.h>

#include <optional>

#include "console/keys/key_event_decoder.h"
#include "console/keys/key_reader.h"
#include "console/terminal/input.h"
#include "console/terminal/system_calls.h"

TerminalSystemCalls terminal_system_calls = {SetConsoleCtrlHandler};

// Through the C runtime, in its text mode: CR LF comes as a line end, and
// Ctrl+Z ends the input.
long read_standard_input(char* buffer, long capacity) {
  return _read(0, buffer, static_cast<unsigned>(capacity));
}

namespace {

// ---- the mode given back when the process is ended ---------------------------

// What the control handler must reach: set before the handler is installed.
HANDLE restore_handle = INVALID_HANDLE_VALUE;
DWORD restore_mode = 0;

// Runs on a thread of its own when Ctrl+Break comes or the console is closed
// during the wait; FALSE lets the next handler, the default one, end the
// process, now with the mode given back and nothing of a paste left behind.
BOOL WINAPI restore_mode_on_end(DWORD) {
  FlushConsoleInputBuffer(restore_handle);
  SetConsoleMode(restore_handle, restore_mode);
  return FALSE;
}

// ---- console modes -----------------------------------------------------------

// No echo, no line editing, no Ctrl+C as a signal, and keys as key events
// rather than as escape sequences: every key reaches the program as it is.
DWORD raw_mode(DWORD mode) {
  return mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT |
                                    ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
}

// Sets the mode and checks that it took.
bool set_mode(HANDLE input, DWORD mode) {
  DWORD now = 0;
  return SetConsoleMode(input, mode) && GetConsoleMode(input, &now) && now == mode;
}

// ---- reading one key ---------------------------------------------------------

// The code of the next key, or -1 when reading fails. The console's input is
// not flushed first: a key typed ahead ends the wait at once.
std::int32_t read_console_key(HANDLE input) {
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(input, &record, 1, &count)) return -1;
    if (count != 1 || record.EventType != KEY_EVENT) continue;  // mouse, size, focus, menu
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const KeyEvent event = {key.bKeyDown != FALSE, key.wVirtualKeyCode,
                            static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState};
    if (const std::optional<std::int32_t> code = decode_key_event(event)) return *code;
  }
}

// ---- what is left in the input -------------------------------------------------

// What waits in the console's input once the program has read what it reads
// (the key, or the values that it refuses) came with it: the rest of a paste,
// or of a burst of lines. None of it is for the prompt or the shell that reads
// the console next, which would run its lines. Drops what waits, when
// `dropping` or anything waits, and then all that comes within the pause of a
// key after it, for a second at most, so that a console that never falls
// silent cannot hold the program.
void drop_the_rest_of_the_burst(HANDLE input, bool dropping) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const bool waiting = WaitForSingleObject(input, dropping ? kEscapePauseMs : 0) == WAIT_OBJECT_0;
    if (!waiting && !dropping) return;
    if (!FlushConsoleInputBuffer(input) || !waiting || GetTickCount64() - start > 1000) return;
    dropping = true;
  }
}

}  // namespace

bool output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// Windows closes a console when the last process on it ends; the count is 0
// when there is no console.
bool terminal_closes_at_exit() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void drop_unread_input() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode)) drop_the_rest_of_the_burst(input, true);
}

std::int32_t wait_for_key() {
  // The console itself, not standard input, which may be a file or a pipe.
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
  if (input == INVALID_HANDLE_VALUE) return -1;
  DWORD saved = 0;
  if (!GetConsoleMode(input, &saved)) {
    CloseHandle(input);
    return -1;
  }

  // The handler goes in before the mode changes and comes out after it is
  // given back, so that the console is never left raw by an ending process.
  restore_handle = input;
  restore_mode = saved;
  terminal_system_calls.set_console_ctrl_handler(restore_mode_on_end, TRUE);

  std::int32_t code = -1;
  if (set_mode(input, raw_mode(saved))) {
    code = read_console_key(input);
    drop_the_rest_of_the_burst(input, false);
  }
  if (!set_mode(input, saved)) code = -1;

  terminal_system_calls.set_console_ctrl_handler(restore_mode_on_end, FALSE);
  CloseHandle(input);
  return code;
}
