// The terminal in a web page: a terminal emulator (xterm.js) on the page
// sends the bytes of each key as a terminal does, and the page keeps a line
// discipline of its own, with echo and line editing, as a terminal does in
// its usual mode (web/session.mjs). Standard input reads the typed lines;
// the key wait takes the page's terminal into key mode and reads its bytes
// through the same key reader as on POSIX. The reads wait for the page with
// Asyncify, so the code here keeps its blocking shape. What the program
// writes, to standard output or standard error, goes to the page's terminal
// as it is written, a whole write at a time.

#include "console/terminal/terminal.h"

#include <emscripten.h>
#include <wasi/api.h>

#include <cstddef>

#include "console/keys/key_reader.h"
#include "console/terminal/input.h"

namespace {

// Copies the next typed line, or as much of it as fits, into `buffer`, once
// it is there; 0 at the end of the input (Ctrl+D).
EM_ASYNC_JS(int, read_typed_input, (char* buffer, int capacity), {
  const bytes = await Module.terminal.readInput(capacity);
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});

// The next byte of a key, or -1 when none came within timeout_ms (-1: no limit).
EM_ASYNC_JS(int, next_key_byte, (int timeout_ms), {
  return await Module.terminal.nextKeyByte(timeout_ms);
});

// Key mode: no echo, no line editing, every byte for the key wait.
EM_JS(void, set_key_mode, (int on), { Module.terminal.setKeyMode(on !== 0); });

EM_JS(void, show_output, (const char* bytes, std::size_t count), {
  Module.terminal.write(HEAPU8.slice(bytes, bytes + count));
});

}  // namespace

// The C library's one way out for the standard streams (a writev), which
// without a file system of its own is this: every byte is taken, at once.
extern "C" __wasi_errno_t __wasi_fd_write(__wasi_fd_t, const __wasi_ciovec_t* pieces,
                                          std::size_t count, __wasi_size_t* written) {
  *written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (pieces[i].buf_len == 0) continue;
    show_output(reinterpret_cast<const char*>(pieces[i].buf), pieces[i].buf_len);
    *written += pieces[i].buf_len;
  }
  return __WASI_ERRNO_SUCCESS;
}

long read_standard_input(char* buffer, long capacity) {
  return read_typed_input(buffer, static_cast<int>(capacity));
}

bool output_is_terminal() { return true; }

bool terminal_closes_at_exit() { return false; }

// The page's terminal has no shell after the program: each run starts with
// its own input.
void drop_unread_input() {}

std::int32_t wait_for_key() {
  set_key_mode(1);
  // The page's bytes never fail: a byte, or none within the wait.
  const std::optional<std::int32_t> code = read_key(next_key_byte);
  set_key_mode(0);
  return code.value_or(-1);
}
