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
  };
  Status status;
  std::int32_t code;   // with key: the key's code
  std::size_t length;  // with key and skip: how many bytes it took
};

// Decodes the key at the start of `bytes` (not empty).
//
// A character gives its code as a signed 8-bit value: 'a' is 97, Ctrl+C 3,
// Enter 13, and a UTF-8 character its code point when that is at most 255 (è
// gives -24), else 63 ('?'). A byte that starts no valid UTF-8 sequence is a
// character of its own. An escape sequence of a key without a character
// (arrows, Home, End, Insert, Delete, Page Up and Down, F1 to F20, Shift+Tab,
// with or without xterm modifiers) gives 0, one of the keypad in application
// mode its character. Esc followed by a key is Alt with that key and gives its
// code; Esc alone gives 27. A complete sequence that is no key is skipped.
//
// While `more_may_follow`, bytes that could begin a longer sequence are
// `incomplete`; once it is false (no further byte came within the pause), they
// are decided as they stand, so the result is never `incomplete`.
KeyDecoding decode_key(std::string_view bytes, bool more_may_follow);
