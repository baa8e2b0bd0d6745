// Turning the bytes that a terminal sends for one key into that key's code.
// Pure: no terminal here, so every rule is tested on byte strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// No key takes more bytes than this: bytes this many are never incomplete.
inline constexpr std::size_t kLongestKeySequence = 32;

struct KeyDecoding {
  enum class Status {
    key,         // the first `length` bytes are one key, whose code is `code`
    incomplete,  // the bytes so far may still grow into a key: wait for more
    skip,        // the first `length` bytes are no key: drop them, go on
    paste,       // the first `length` bytes begin a bracketed paste: drop them,
                 // then what follows up to the paste's end (see skip_paste)
  };
  Status status;
  std::int32_t code;   // with key: the key's code
  std::size_t length;  // with key, skip and paste: how many bytes it took
};

// Decodes the key at the start of `bytes` (not empty).
//
// A character gives its code as a signed 8-bit value: 'a' is 97, Ctrl+C 3,
// Enter 13, and a UTF-8 character its code point when that is at most 255 (è
// gives -24), else 63 ('?'). A byte that starts no valid UTF-8 sequence is a
// character of its own. Esc followed by a key is Alt with that key and gives
// its code; Esc alone gives 27.
//
// Every complete control sequence is a key: CSI (ESC [ or the byte 0x9B),
// parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte
// 0x40-0x7E, and SS3 (ESC O or 0x8F), parameter bytes, one final byte. It
// gives 0, a key without a character (an arrow, F1, ESC [ 35 ~), except:
// - the keypad in application mode (ESC O M, ESC O j to ESC O y) gives its
//   character;
// - the forms that carry a character, ESC [ c ; m u and ESC [ 27 ; m ; c ~,
//   give the character that c makes with the modifiers m: Shift+a 65, Ctrl+a
//   1, Alt+a 97; Shift+Tab gives 0, a code point of the private use area 0;
// - rxvt's ESC [ n $ is a whole key, although $ is an intermediate byte;
// - what a terminal sends of its own accord is skipped: mouse reports (ESC [
//   M and three bytes, ESC [ < ... M or m, ESC [ b ; x ; y M), focus in and
//   out (ESC [ I, ESC [ O), key releases (ESC [ c ; m : 3 u) and bracketed
//   pastes (ESC [ 200 ~ gives `paste`). ESC [ M alone is the key F1 of the
//   SCO and FreeBSD consoles.
//
// While `more_may_follow`, bytes that could begin a longer sequence are
// `incomplete`; once it is false (no further byte came within the pause), they
// are decided as they stand, so the result is never `incomplete`.
KeyDecoding decode_key(std::string_view bytes, bool more_may_follow);

// How much of a bracketed paste `bytes` holds: all of it up to and including
// the paste's end (ESC [ 201 ~, or 0x9B 201 ~), when that is there (`ended`);
// else all but the last few bytes that may begin the end, so that a paste of
// any length is skipped a few bytes at a time.
struct PasteSkip {
  bool ended;
  std::size_t length;  // how many bytes to drop
};
PasteSkip skip_paste(std::string_view bytes);
