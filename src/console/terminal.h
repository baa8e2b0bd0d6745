// The key wait at the end of a run, on the terminal itself.
#pragma once

#include <cstdint>

// Waits for one key at the controlling terminal, also when standard input is
// redirected, and returns its code (see decode_key): the terminal is switched
// to raw mode for the wait without discarding keys typed ahead, so such a key
// ends the wait at once, and every byte of the key is consumed. The previous
// mode is restored on every return, and also when SIGTERM, SIGHUP, SIGINT or
// SIGQUIT ends the process during the wait (it then dies of that signal).
// Returns -1 when there is no terminal, its mode cannot be read, set or
// restored, or reading it fails.
std::int32_t wait_for_key();
