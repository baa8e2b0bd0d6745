// What the program needs of the terminal: the standard input that it reads
// the values from, whether its output goes to a terminal, whether the
// terminal closes with the program, and the key wait at the end of a run.
// One source for POSIX terminals, one for Windows consoles and one for the
// web page implement it; the build takes the platform's. What the web page
// shows beside its terminal is in page.h.
#pragma once

#include <cstdint>

#include "console/terminal/input.h"

// Standard input, from which the dialogue reads the values: typed at the
// terminal (on the web page, into its terminal), or a file or a pipe. On
// Windows it is in the C runtime's text mode: CR LF reads as a line end, and
// Ctrl+Z ends the input.
Input& standard_input();

// Whether standard output is a terminal (a console window), where every
// character should reach the screen as soon as it is written.
bool output_is_terminal();

// Whether the terminal closes when the program ends, taking what it shows
// with it: a Windows console that the program is alone on, as after a start
// by double-click. False on POSIX terminals and on the web page, which
// outlive the program, and with no terminal at all.
bool terminal_closes_at_exit();

// Drops what waits unread in the terminal's input, when standard input is
// the terminal in the foreground, with the rest of the burst it came in:
// called when the program refuses the values it read, so that the rest of a
// paste made at the prompt is not left for the shell, which would run its
// lines. Nothing where standard input is a file or a pipe.
void drop_unread_input();

// Waits for one key at the terminal itself, also when standard input is
// redirected, and returns its code: the terminal is switched to raw mode for
// the wait (no echo, no line editing, Ctrl+C a key of code 3) without
// discarding keys typed ahead, so such a key ends the wait at once, and all
// of the key is consumed. What waits in the terminal's input after the key,
// with the rest of its burst, is dropped as the wait ends, however it ends:
// it is no key, and not for the shell either. The previous mode is restored on every return, and
// also when the process is ended during the wait: on POSIX by any signal
// whose default action ends a process (it then dies of that signal), on
// Windows by Ctrl+Break or the closing of the console. On POSIX a stop gives
// the mode back and a continuation takes the terminal again, and the mode is
// read and changed only in the terminal's foreground process group. Returns
// -1 when there is no terminal, its mode cannot be read, set or restored, or
// reading it fails.
//
// On a POSIX terminal the key comes as bytes (see read_key in
// console/keys/key_reader.h), on a Windows console as key events (see
// decode_key_event in console/keys/key_event_decoder.h).
std::int32_t wait_for_key();
