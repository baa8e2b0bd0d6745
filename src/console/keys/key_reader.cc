#include "console/keys/key_reader.h"

#include <limits>
#include <string_view>

#include "console/keys/key_code.h"
#include "console/keys/key_reader_steps.h"

namespace {

using Kind = KeyStep::Kind;
using State = KeyReader::State;

constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kCsi = 0x9b;  // CSI in one byte, as a terminal in 8-bit mode sends it
constexpr unsigned char kSs3 = 0x8f;  // SS3 in one byte
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1a;
constexpr unsigned char kSt = 0x9c;   // the string terminator in one byte
constexpr unsigned char kOsc = 0x9d;  // OSC in one byte

// The bytes after ESC that begin a control string (OSC, DCS, APC, PM, SOS),
// and the same strings' 8-bit bytes.
bool begins_a_string(unsigned char c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }
bool begins_a_string_in_8_bits(unsigned char c) {
  return c == kOsc || c == 0x90 || c == 0x9f || c == 0x9e || c == 0x98;
}
bool is_continuation_byte(unsigned char c) { return c >= 0x80 && c <= 0xbf; }

bool is_parameter_byte(unsigned char c) { return c >= 0x30 && c <= 0x3f; }
bool is_intermediate_byte(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool is_final_byte(unsigned char c) { return c >= 0x40 && c <= 0x7e; }

// Counts that go on for ever stop at their largest value.
template <typename Count>
void count_on(Count& count) {
  if (count < std::numeric_limits<Count>::max()) ++count;
}

// ---- the steps ---------------------------------------------------------------

// Each of these leaves the reader where the next byte finds it.
KeyStep key(KeyReader& reader, std::int32_t code) {
  reader = KeyReader{};
  return {Kind::key, code, 0};
}

KeyStep skipped(KeyReader& reader) {
  reader = KeyReader{};
  return {Kind::skipped, 0, 0};
}

// How long the reader waits for the next byte in `state` (-1: without limit).
int pause_in(State state) {
  switch (state) {
    case State::paste: return -1;
    case State::escape:
    case State::utf8:
    case State::broken_utf8: return kEscapePauseMs;
    default: return kSequencePauseMs;
  }
}

KeyStep more(KeyReader& reader, State state) {
  reader.state = state;
  return {Kind::more, 0, pause_in(state)};
}

KeyStep ground(KeyReader& reader, unsigned char byte);

// A byte that fits nowhere in the sequence so far: the sequence is dropped,
// and the byte starts the next key.
KeyStep break_off(KeyReader& reader, unsigned char byte) {
  reader = KeyReader{};
  return ground(reader, byte);
}

// ---- characters --------------------------------------------------------------

// A character gives its code as a signed 8-bit value: 'a' is 97, Ctrl+C 3,
// Enter 13, and a UTF-8 character its code point when that is at most 255 (è
// gives -24), else 63 ('?'). A byte that starts no valid UTF-8 sequence is a
// character of its own, and so is a lead byte alone once the pause has run
// out (a Latin-1 terminal's è, 0xE8, gives -24). A character broken off by a
// byte that cannot go on with it (E2 ESC, or F0 8F, an overlong form) is
// dropped whole, with the continuation bytes 0x80-0xBF that follow it, and
// the first other byte starts the next key.

// How many continuation bytes follow a UTF-8 lead byte; 0 for a byte that
// leads no character of several bytes.
std::uint8_t continuations_after(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 1;
  if (lead >= 0xe0 && lead <= 0xef) return 2;
  if (lead >= 0xf0 && lead <= 0xf4) return 3;
  return 0;
}

// The first byte of a UTF-8 character of several bytes: how many follow, its
// bits, and the range of the second byte.
KeyStep utf8_lead(KeyReader& reader, unsigned char lead) {
  reader.code_if_alone = character_code(lead);
  reader.continuations = continuations_after(lead);
  reader.code_point = lead & (0x3fu >> reader.continuations);
  if (lead == 0xe0) reader.next_low = 0xa0;
  if (lead == 0xed) reader.next_high = 0x9f;
  if (lead == 0xf0) reader.next_low = 0x90;
  if (lead == 0xf4) reader.next_high = 0x8f;
  return more(reader, State::utf8);
}

// A character broken off: it is dropped, with the continuation bytes that
// follow it, and any other byte starts the next key.
KeyStep broken_utf8(KeyReader& reader, unsigned char byte) {
  if (is_continuation_byte(byte)) return more(reader, State::broken_utf8);
  return break_off(reader, byte);
}

KeyStep utf8_continuation(KeyReader& reader, unsigned char byte) {
  if (byte < reader.next_low || byte > reader.next_high) return broken_utf8(reader, byte);
  reader.code_point = reader.code_point << 6 | (byte & 0x3fu);
  reader.next_low = 0x80;
  reader.next_high = 0xbf;
  if (--reader.continuations == 0) return key(reader, character_code(reader.code_point));
  return more(reader, State::utf8);
}

KeyStep ground(KeyReader& reader, unsigned char byte) {
  if (byte == kEscape) return more(reader, State::escape);
  // Alone, each of these bytes is a character of its own, as any byte that
  // starts no UTF-8 character.
  if (byte == kCsi || byte == kSs3) {
    reader.code_if_alone = character_code(byte);
    return more(reader, byte == kCsi ? State::csi_entry : State::ss3_entry);
  }
  if (begins_a_string_in_8_bits(byte)) {
    reader.code_if_alone = character_code(byte);
    reader.eight_bit_string = true;
    reader.ended_by_bel = byte == kOsc;
    return more(reader, State::string_entry);
  }
  if (continuations_after(byte) > 0) return utf8_lead(reader, byte);
  return key(reader, character_code(byte));
}

KeyStep escape(KeyReader& reader, unsigned char byte) {
  // Alt changes no code, so Esc before Esc, or before any key, changes nothing
  // but the length; ESC [ and ESC O alone are Alt+[ and Alt+O.
  if (byte == kEscape) return more(reader, State::escape);
  if (byte == '[' || byte == 'O') {
    reader.code_if_alone = byte;
    return more(reader, byte == '[' ? State::csi_entry : State::ss3_entry);
  }
  if (begins_a_string(byte)) {
    reader.code_if_alone = byte;
    reader.ended_by_bel = byte == ']';
    return more(reader, State::string_entry);
  }
  return ground(reader, byte);
}

// ---- text inside a paste, a string or a mouse report ------------------------

// Inside a paste, a control string or a mouse report, the bytes of a UTF-8
// character are text: a byte that goes on with a character begun before it
// is never a C1 control (0x9B CSI, 0x9C ST, ...), which the same byte is
// where it cannot go on with one, as a terminal in 8-bit mode sends it.
// Notes where a character stands after `byte`, and says whether `byte` went
// on with one.
bool continues_a_character(KeyReader& reader, unsigned char byte) {
  if (reader.text_character_left > 0 && is_continuation_byte(byte)) {
    --reader.text_character_left;
    return true;
  }
  reader.text_character_left = continuations_after(byte);
  return false;
}

// ---- control strings -----------------------------------------------------------

// Control strings are skipped whole, however long: OSC (ESC ] or 0x9D), DCS
// (ESC P or 0x90), APC (ESC _ or 0x9F), PM (ESC ^ or 0x9E) and SOS (ESC X or
// 0x98), up to ST (ESC \, or 0x9C in a string begun by its 8-bit byte), or
// BEL for OSC; CAN or SUB cancel the string and are dropped with it. Within a
// string the bytes may pause no longer than within a sequence. ESC ] with
// nothing after it in time is Alt+] (and so on for P, _, ^ and X).

KeyStep control_string(KeyReader& reader, unsigned char byte) {
  if (continues_a_character(reader, byte)) return more(reader, State::string);
  if (byte == kEscape) return more(reader, State::string_escape);
  if (byte == kCan || byte == kSub) return skipped(reader);
  if (byte == kBel && reader.ended_by_bel) return skipped(reader);
  if (byte == kSt && reader.eight_bit_string) return skipped(reader);
  return more(reader, State::string);
}

// ESC \ ends the string; ESC before anything else ends it too, as it begins
// the next sequence, and the string is dropped.
KeyStep string_escape(KeyReader& reader, unsigned char byte) {
  if (byte == '\\') return skipped(reader);
  break_off(reader, kEscape);
  return escape(reader, byte);
}

// ---- control sequences -------------------------------------------------------

void add_parameter_byte(SequenceParameters& parameters, unsigned char c) {
  if (parameters.length == 0) {
    parameters.count = 1;
    parameters.first_byte = c;
  }
  count_on(parameters.length);
  if (c == ';') {
    count_on(parameters.count);
    parameters.subfield = 0;
  } else if (c == ':') {
    count_on(parameters.subfield);
  } else if (c >= '0' && c <= '9') {
    const std::size_t field = parameters.count - 1;
    if (field >= SequenceParameters::kFields || parameters.subfield >= SequenceParameters::kSubfields) {
      return;
    }
    std::int32_t& value = parameters.values[field][parameters.subfield];
    if (value < 10000000) value = value * 10 + (c - '0');
  } else {
    parameters.has_private_marker = true;
  }
}

std::int32_t at(const SequenceParameters& parameters, std::size_t field,
                std::size_t subfield = 0) {
  return field < SequenceParameters::kFields ? parameters.values[field][subfield] : 0;
}

// A field that defaults to 1 when it is absent or 0, as modifiers do.
std::int32_t at_least_one(const SequenceParameters& parameters, std::size_t field) {
  const std::int32_t value = at(parameters, field);
  return value == 0 ? 1 : value;
}

// Whether the parameters are exactly the number `text`, such as "200".
bool parameters_are(const SequenceParameters& parameters, std::string_view text,
                    std::int32_t number) {
  return parameters.length == text.size() && parameters.count == 1 &&
         !parameters.has_private_marker && parameters.subfield == 0 && at(parameters, 0) == number;
}

bool are_digits_alone(const SequenceParameters& parameters) {
  return parameters.length > 0 && parameters.count == 1 && parameters.subfield == 0 &&
         !parameters.has_private_marker;
}

bool is_letter(std::int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// kitty's keys in the private use area that a terminal reports when it
// reports every key: the keypad's, which give their characters, and the
// modifier and lock keys, which are no keys pressed alone.
constexpr std::int32_t kKittyKeypadFirst = 57399;  // keypad 0
constexpr std::string_view kKittyKeypadCharacters = "0123456789./*-+\r=,";
constexpr std::int32_t kKittyCapsLock = 57358;      // to Num Lock, 57360
constexpr std::int32_t kKittyLeftShift = 57441;     // to ISO Level 5 Shift, 57454

bool is_kitty_modifier_alone(std::int32_t code) {
  return (code >= kKittyCapsLock && code <= kKittyCapsLock + 2) ||
         (code >= kKittyLeftShift && code <= kKittyLeftShift + 13);
}

// The character that a key with the code point `code` makes with the xterm
// modifiers `modifiers` (1 + 1 Shift, 2 Alt, 4 Ctrl, ...): Shift makes a letter
// a capital, or gives the shifted code when the terminal reports it; Ctrl
// makes a letter or one of @ [ \ ] ^ _ its control code; Alt changes nothing,
// as with the Esc prefix.
std::int32_t produced_character(std::int32_t code, std::int32_t shifted, std::int32_t modifiers) {
  const bool shift = ((modifiers - 1) & 1) != 0;
  const bool ctrl = ((modifiers - 1) & 4) != 0;
  const std::size_t keypad = static_cast<std::size_t>(code - kKittyKeypadFirst);
  if (code >= kKittyKeypadFirst && keypad < kKittyKeypadCharacters.size()) {
    return kKittyKeypadCharacters[keypad];
  }
  const bool private_use = code >= 0xe000 && code <= 0xf8ff;
  if (private_use || (code == '\t' && shift)) return 0;  // keys without a character, Shift+Tab
  if (shift && shifted > 0) {
    code = shifted;
  } else if (shift && code >= 'a' && code <= 'z') {
    code -= 'a' - 'A';
  }
  if (ctrl && (is_letter(code) || code == '@' || (code >= '[' && code <= '_'))) code &= 0x1f;
  return character_code(static_cast<std::uint32_t>(code));
}

// Whether a complete CSI sequence is one that a key sends: the one place that
// tells keys from the answers that terminals give to other programs' queries.
// A key sends every final byte, with any numbers, but:
// - a private marker or intermediate bytes only in the forms that keys are
//   seen to send (in the terminfo database, whose every key string the tests
//   check): ESC [ > 1 ; m A to D and ESC [ > M (xterm's pcc3 keys), ESC [ ? n i
//   and ESC [ ? ~ (dt100's), ESC [ SP @ and ESC [ SP A (the shifts of
//   ECMA-48); rxvt's ESC [ n $ is no intermediate but its final byte. So a
//   graphics report (ESC [ ? 2 ; 0 ; 1000 S), a mode report (ESC [ ? 2004 ; 1
//   $ y), an extent or locator report (ESC [ 24 ; 80 ; 1 ; 1 ; 1 " w, ESC [ 1
//   ; 0 ; 10 ; 20 ; 0 & w), modifier-key reports (ESC [ > 4 ; 1 m), the
//   keyboard's flags (ESC [ ? 0 u) and mouse reports in their SGR form (ESC [
//   < 0 ; 10 ; 5 M or m) are no keys;
// - the final bytes that terminals answer with in plain form only where a key
//   has a form of its own: c and n alone (device attributes ESC [ ? 1 ; 2 c, a
//   status ESC [ 0 n; the SCO console's F15 and F28); R alone or as ESC [ 1 ; m
//   R with m from 2 to 16 (xterm's F3 with a modifier; not a cursor position,
//   ESC [ 24 ; 80 R); t alone or as ESC [ 0 t (the OpenFirmware console's F5;
//   not a window's state or size, ESC [ 1 t, ESC [ 8 ; 24 ; 80 t); x with one
//   parameter at most (its F4; not the terminal's parameters, ESC [ 2 ; 1 ; 1 ;
//   112 ; 112 ; 1 ; 0 x); m alone (F10; not a report of the rendition, ESC [ 0
//   ; 1 m).
bool is_sent_by_a_key(const KeyReader& reader, unsigned char f) {
  const SequenceParameters& p = reader.parameters;
  // Intermediates are never followed by parameters in a key's sequence (nor
  // in any that keeps ECMA-48's grammar): ESC [ SP 1 ; 2 q is none.
  if (reader.intermediates > 0) {
    return reader.intermediates == 1 && reader.intermediate == ' ' && p.length == 0 && (f == '@' || f == 'A');
  }
  if (p.has_private_marker) {
    if (p.first_byte == '>') return (f >= 'A' && f <= 'D') || (f == 'M' && p.length == 1);
    if (p.first_byte == '?') return f == 'i' || (f == '~' && p.length == 1);
    return false;
  }
  switch (f) {
    case 'c':
    case 'n':
    case 'm': return p.length == 0;
    case 'R': return p.length == 0 || (p.count == 2 && p.subfield == 0 && at(p, 0) == 1 && at(p, 1) >= 2 &&
                                       at(p, 1) <= 16);
    case 't': return p.length == 0 || parameters_are(p, "0", 0);
    case 'x': return p.count <= 1;
    default: return true;
  }
}

// A CSI sequence with its final byte. Every complete control sequence is one
// key, however long: CSI (ESC [ or 0x9B), parameter bytes 0x30-0x3F,
// intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E. It gives 0, a key
// without a character (an arrow, F1, ESC [ 35 ~), but the forms that carry a
// character, ESC [ c ; m u and ESC [ 27 ; m ; c ~, give the character that c
// makes with the modifiers m (Shift+a 65, Ctrl+a 1, Alt+a 97; Shift+Tab 0),
// kitty's keypad keys in the private use area theirs, and its modifier and
// lock keys pressed alone are skipped. What a terminal sends of its own
// accord is skipped: mouse reports (ESC [ b ; x ; y M, the SGR form above),
// focus in and out (ESC [ I, ESC [ O), key releases (ESC [ c ; m : 3 u), a
// bracketed paste from ESC [ 200 ~ to ESC [ 201 ~, and the answers to other
// programs' queries (is_sent_by_a_key). rxvt's ESC [ n $, digits alone before
// the $, is a whole key; anywhere else $ is an intermediate byte.
KeyStep finish_csi(KeyReader& reader, unsigned char final_byte) {
  const SequenceParameters& p = reader.parameters;
  const unsigned char f = final_byte;
  // What a terminal sends of its own accord, key releases, and a paste's end
  // with no start, which are no key presses.
  if (p.length == 0 && (f == 'I' || f == 'O')) return skipped(reader);    // focus in, out
  if (!is_sent_by_a_key(reader, f)) return skipped(reader);
  if (p.has_private_marker || reader.intermediates > 0) return key(reader, 0);
  if (f == 'M' && p.count == 3) return skipped(reader);                   // urxvt mouse
  if (f == '~' && parameters_are(p, "201", 201)) return skipped(reader);
  if (at(p, 1, 1) == 3) return skipped(reader);                           // a key's release
  if (f == '~' && parameters_are(p, "200", 200)) {
    reader = KeyReader{};
    return more(reader, State::paste);
  }
  if (f == 'u' && at(p, 0) > 0) {
    if (is_kitty_modifier_alone(at(p, 0))) return skipped(reader);
    return key(reader, produced_character(at(p, 0), at(p, 0, 1), at_least_one(p, 1)));
  }
  if (f == '~' && p.count == 3 && at(p, 0) == 27 && at(p, 2) > 0) {
    return key(reader, produced_character(at(p, 2), 0, at_least_one(p, 1)));
  }
  return key(reader, 0);
}

KeyStep csi(KeyReader& reader, unsigned char byte) {
  // A parameter byte after an intermediate breaks the grammar; it is read on
  // to its final byte all the same, and is_sent_by_a_key refuses it.
  if (is_parameter_byte(byte)) {
    add_parameter_byte(reader.parameters, byte);
    return more(reader, State::csi);
  }
  // A $ straight after digits alone is rxvt's final byte for Shift (ESC [ 2 $
  // is Shift+Insert).
  if (byte == '$' && reader.intermediates == 0 && are_digits_alone(reader.parameters)) {
    return finish_csi(reader, byte);
  }
  if (is_intermediate_byte(byte)) {
    count_on(reader.intermediates);
    reader.intermediate = byte;
    return more(reader, State::csi);
  }
  if (is_final_byte(byte)) return finish_csi(reader, byte);
  return break_off(reader, byte);
}

KeyStep csi_entry(KeyReader& reader, unsigned char byte) {
  // ESC [ M: F1 of the SCO and FreeBSD consoles, or an X10 mouse report, three
  // bytes of any value. ESC [ [: the Linux console's F1 to F5, ESC [ [ A to
  // ESC [ [ E; alone, F42 of the FreeBSD console.
  if (byte == 'M') return more(reader, State::x10_mouse);
  if (byte == '[') return more(reader, State::linux_console);
  return csi(reader, byte);
}

// SS3 (ESC O or 0x8F), parameter bytes, one final byte: a key, 0 but for the
// keypad in application mode (ESC O M, ESC O j to ESC O y), which gives its
// character. Keys of the keypad in application mode, ESC O j to ESC O y:
// their characters.
constexpr std::string_view kKeypadCharacters = "*+,-./0123456789";

KeyStep finish_ss3(KeyReader& reader, unsigned char f) {
  if (f == 'M') return key(reader, '\r');
  if (f == 'I') return key(reader, '\t');
  if (f == 'X') return key(reader, '=');
  if (f >= 'j' && f <= 'y') return key(reader, kKeypadCharacters[f - 'j']);
  return key(reader, 0);
}

KeyStep ss3(KeyReader& reader, unsigned char byte) {
  if (is_parameter_byte(byte)) {
    add_parameter_byte(reader.parameters, byte);
    return more(reader, State::ss3);
  }
  if (is_final_byte(byte)) return finish_ss3(reader, byte);
  return break_off(reader, byte);
}

// ---- mouse reports -----------------------------------------------------------

// The three bytes of an X10 mouse report after ESC [ M, of any value; in
// UTF-8 mode (1005) a coordinate above 95 comes as a character of two bytes.
// A lead byte that nothing goes on with was a coordinate of its own; where it
// was the report's last, the byte after it starts the next key.
KeyStep x10_mouse(KeyReader& reader, unsigned char byte) {
  const bool lead_before = reader.text_character_left > 0;
  if (!continues_a_character(reader, byte) && lead_before && ++reader.mouse_characters == 3) {
    return break_off(reader, byte);
  }
  if (reader.text_character_left == 0 && ++reader.mouse_characters == 3) return skipped(reader);
  return more(reader, State::x10_mouse);
}

// ---- pastes ------------------------------------------------------------------

// A paste ends at ESC [ 201 ~ or 0x9B 201 ~. No byte of either end but its
// first is ESC or 0x9B, so a byte that does not go on with the end so far
// can only start it anew.
KeyStep paste(KeyReader& reader, unsigned char byte) {
  constexpr std::string_view kEnd = "\x1b[201~";
  std::uint8_t& matched = reader.paste_end_matched;
  if (continues_a_character(reader, byte)) {
    matched = 0;
  } else if (byte == kEnd[matched]) {
    ++matched;
  } else if (byte == kEscape) {
    matched = 1;
  } else if (byte == kCsi) {
    matched = 2;  // as far as ESC [
  } else {
    matched = 0;
  }
  if (matched == kEnd.size()) return skipped(reader);
  return more(reader, State::paste);
}

}  // namespace

KeyStep feed_byte(KeyReader& reader, unsigned char byte) {
  switch (reader.state) {
    case State::ground: return ground(reader, byte);
    case State::escape: return escape(reader, byte);
    case State::csi_entry: return csi_entry(reader, byte);
    case State::csi: return csi(reader, byte);
    case State::linux_console:
      if (is_final_byte(byte)) return key(reader, 0);
      return break_off(reader, byte);
    case State::x10_mouse: return x10_mouse(reader, byte);
    case State::ss3_entry:
    case State::ss3: return ss3(reader, byte);
    case State::utf8: return utf8_continuation(reader, byte);
    case State::broken_utf8: return broken_utf8(reader, byte);
    case State::paste: return paste(reader, byte);
    case State::string_entry:
    case State::string: return control_string(reader, byte);
    case State::string_escape: return string_escape(reader, byte);
  }
  return key(reader, 0);  // not reached: every state is handled above
}

KeyStep pause_ran_out(KeyReader& reader) {
  switch (reader.state) {
    case State::ground: return {Kind::more, 0, -1};
    case State::escape: return key(reader, kEscape);
    case State::csi_entry:
    case State::ss3_entry:
    case State::string_entry:
    case State::utf8: return key(reader, reader.code_if_alone);
    case State::linux_console: return key(reader, 0);
    case State::x10_mouse:
      if (reader.mouse_characters == 0 && reader.text_character_left == 0) return key(reader, 0);
      return skipped(reader);
    case State::csi:
    case State::ss3:
    case State::broken_utf8:
    case State::string:
    case State::string_escape: return skipped(reader);
    case State::paste: return more(reader, State::paste);
  }
  return key(reader, 0);  // not reached
}

std::optional<std::int32_t> read_key(NextKeyByte next_byte, void* source) {
  KeyReader reader;
  int wait_ms = -1;
  for (;;) {
    const int next = next_byte(source, wait_ms);
    if (next == kReadFailed) return std::nullopt;
    const KeyStep step =
        next == kNothingInTime ? pause_ran_out(reader) : feed_byte(reader, static_cast<unsigned char>(next));
    if (step.kind == KeyStep::Kind::key) return step.code;
    wait_ms = step.kind == KeyStep::Kind::more ? step.wait_ms : -1;
  }
}
