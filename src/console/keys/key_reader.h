// Turning the bytes that a terminal sends for a key into that key's code, one
// byte at a time, as the parsers of terminal emulators read their input: a
// few bounded fields, never the bytes themselves, so that a sequence of any
// length costs the same small memory. Pure: no terminal and no clock here;
// the key wait only reads bytes, and says when a pause has run out.
#pragma once

#include <array>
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

// What the reader makes of the bytes so far.
struct KeyStep {
  enum class Kind {
    key,      // they end a key, whose code is `code`
    more,     // read on: a byte within `wait_ms` (-1: without limit), else pause_ran_out
    skipped,  // they were no key (a mouse report, a release, a paste): read on
  };
  Kind kind;
  std::int32_t code;  // with key
  int wait_ms;        // with more
};

// The parameters of a control sequence as they come: the numbers of the
// first few fields and subfields, and counts of the rest.
struct SequenceParameters {
  static constexpr std::size_t kFields = 4;
  static constexpr std::size_t kSubfields = 3;
  std::array<std::array<std::int32_t, kSubfields>, kFields> values{};  // empty or absent: 0
  std::uint32_t count = 0;          // fields, split by ';' (counted on past kFields)
  std::uint32_t length = 0;         // parameter bytes
  std::uint8_t subfield = 0;        // of the field being read, split by ':'
  unsigned char first_byte = 0;     // '<' for an SGR mouse report
  bool has_private_marker = false;  // a byte of < = > ? among them
};

// Where the reader stands between two bytes. Start from KeyReader{}; after a
// key it stands at the start again.
struct KeyReader {
  enum class State : std::uint8_t {
    ground,         // between keys
    escape,         // after ESC, or several: Alt with the key that follows
    csi_entry,      // after ESC [ or 0x9B
    csi,            // in a CSI sequence's parameter and intermediate bytes
    linux_console,  // after ESC [ [, the Linux console's F1 to F5
    x10_mouse,      // in the three bytes after ESC [ M
    ss3_entry,      // after ESC O or 0x8F
    ss3,            // in an SS3 sequence's parameter bytes
    utf8,           // in a character of several bytes
    broken_utf8,    // after a character broken off: its continuation bytes are dropped
    paste,          // in a bracketed paste, until its end
    string_entry,   // after ESC ] (P, _, ^, X) or its 8-bit byte: a control string, or Alt+]
    string,         // in a control string (OSC, DCS, APC, PM, SOS), until its end
    string_escape,  // after ESC in a control string: ESC \ ends it
  };
  State state = State::ground;
  std::int32_t code_if_alone = 0;  // csi_entry, ss3_entry, utf8: the key if nothing follows in time
  SequenceParameters parameters;   // csi, ss3
  std::uint32_t intermediates = 0;  // csi: intermediate bytes so far
  unsigned char intermediate = 0;   // csi: the last of them
  bool eight_bit_string = false;    // string: begun by its 8-bit byte, so 0x9C ends it too
  bool ended_by_bel = false;        // string: an OSC, which BEL ends too
  std::uint32_t code_point = 0;     // utf8: the bits so far
  std::uint8_t continuations = 0;   // utf8: bytes still to come
  unsigned char next_low = 0x80;    // utf8: the range of the next byte, which rules out
  unsigned char next_high = 0xbf;   // overlong forms, surrogates and code points past U+10FFFF
  std::uint8_t text_character_left = 0;  // paste, string, x10_mouse: bytes to come of a UTF-8 character
  std::uint8_t mouse_characters = 0;     // x10_mouse: characters of the report so far
  std::uint8_t paste_end_matched = 0;    // paste: bytes of the paste's end so far
};

// Takes the next byte. What it makes of bytes, each decided in one place of
// key_reader.cc:
// - a character (ground, utf8_lead): its code as a signed 8-bit value, 'a' 97,
//   è -24, 63 beyond U+00FF; a UTF-8 character broken off is dropped whole;
// - Esc (escape): Alt with the key after it, which gives that key's code; alone,
//   once the pause runs out, 27;
// - a control sequence, CSI or SS3 (csi, finish_csi, ss3): one key however
//   long, 0 unless it carries a character;
// - what a terminal sends of its own accord (finish_csi, is_sent_by_a_key,
//   x10_mouse, paste): skipped, and so are control strings (control_string);
// - a byte that fits nowhere (break_off): starts the next key.
KeyStep feed_byte(KeyReader& reader, unsigned char byte);

// No byte came within the wait that the last step asked for: the bytes so far
// are decided as they stand, so the answer is never `more` with a limit.
KeyStep pause_ran_out(KeyReader& reader);

// What a source of a key's bytes gives instead of a byte (0 to 255).
inline constexpr int kNothingInTime = -1;  // no byte came within the wait
inline constexpr int kReadFailed = -2;     // the source cannot be read

// Reads one key: asks `next_byte(wait_ms)` for each byte, with the wait that
// the reader asks for (-1: without limit), hands each to the reader, and
// tells it when a pause ran out. The key's code; nullopt as soon as the
// source fails.
template <typename NextByte>
std::optional<std::int32_t> read_key(NextByte next_byte) {
  KeyReader reader;
  int wait_ms = -1;
  for (;;) {
    const int next = next_byte(wait_ms);
    if (next == kReadFailed) return std::nullopt;
    const KeyStep step =
        next == kNothingInTime ? pause_ran_out(reader) : feed_byte(reader, static_cast<unsigned char>(next));
    if (step.kind == KeyStep::Kind::key) return step.code;
    wait_ms = step.kind == KeyStep::Kind::more ? step.wait_ms : -1;
  }
}
