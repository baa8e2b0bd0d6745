// Reading one key from the bytes that a terminal sends for it, as the
// parsers of terminal emulators read their input: a byte at a time, with a
// few bounded fields, never the bytes themselves, so that a sequence of any
// length costs the same small memory. No terminal and no clock here: the key
// wait gives the bytes, and says when a pause has run out. The rules are
// decided in key_reader.cc, a byte at a time (key_reader_steps.h).
#pragma once

#include <cstdint>
#include <optional>

// How long the next byte of a key may take to arrive. A terminal writes all
// bytes of a key at once, so they normally arrive together, and the pauses
// only matter on a slow link.
// After ESC alone, and within a UTF-8 character, the pause is short: 50 ms
// tells Esc from Alt with a key while a lone Esc does not feel slow, and
// covers a slow link's jitter (a six-byte sequence at 9600 baud takes 6 ms).
inline constexpr int kEscapePauseMs = 50;
// Once a control sequence or string has begun past its introducer (ESC [,
// ESC O, ESC ], ESC P and the like, or their 8-bit bytes), no key press stops
// in it: only a link that holds back its rest makes it pause. The pause is
// then a second, longer than the delays of an ssh link over a busy mobile
// network, so that a paste or an answer split by such a link is still read
// whole; it costs a second only where a sequence's start comes alone, as
// Alt+[ or Alt+O do.
inline constexpr int kSequencePauseMs = 1000;

// What a source of a key's bytes gives instead of a byte (0 to 255).
inline constexpr int kNothingInTime = -1;  // no byte came within the wait
inline constexpr int kReadFailed = -2;     // the source cannot be read

// Where read_key takes the next byte from: `source` is what the caller gave
// with it, and wait_ms the wait that the reader asks for (-1: without limit).
using NextKeyByte = int (*)(void* source, int wait_ms);

// Reads one key: asks for each byte with the wait that the reader asks for,
// and tells the reader when a pause ran out. The key's code, with what a
// character, a control sequence or Esc gives; what a terminal sends of its
// own accord is skipped; nullopt as soon as the source fails.
std::optional<std::int32_t> read_key(NextKeyByte next_byte, void* source);

// The same, from `next_byte(wait_ms)`.
template <typename NextByte>
std::optional<std::int32_t> read_key(NextByte next_byte) {
  return read_key([](void* source, int wait_ms) { return (*static_cast<NextByte*>(source))(wait_ms); },
                  &next_byte);
}
