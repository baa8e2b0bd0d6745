// The key reader's steps, a byte at a time: where it stands between two
// bytes, and the two calls that move it on. For the reader itself
// (key_reader.cc), its tests and the fuzzer; everyone else reads a key with
// read_key (key_reader.h).
#pragma once

#include <array>
#include <cstdint>

#include "console/keys/key_reader.h"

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

// Takes the next byte: a character, Esc, a control sequence, what a
// terminal sends of its own accord, each as the rules of key_reader.cc
// decide it, a rule in one place.
KeyStep feed_byte(KeyReader& reader, unsigned char byte);

// No byte came within the wait that the last step asked for: the bytes so far
// are decided as they stand, so the answer is never `more` with a limit.
KeyStep pause_ran_out(KeyReader& reader);
