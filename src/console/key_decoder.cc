#include "key_decoder.h"

#include <algorithm>
#include <array>

#include "key_code.h"

namespace {

using Status = KeyDecoding::Status;

constexpr unsigned char kEscape = 0x1b;

KeyDecoding key(std::int32_t code, std::size_t length) { return {Status::key, code, length}; }
KeyDecoding skip(std::size_t length) { return {Status::skip, 0, length}; }
KeyDecoding incomplete() { return {Status::incomplete, 0, 0}; }

// What bytes that stop short of a whole sequence amount to: nothing yet while
// more may come, else the sequence as decided by `decided`.
KeyDecoding cut_short(bool more_may_follow, KeyDecoding decided) {
  return more_may_follow ? incomplete() : decided;
}

unsigned char byte_at(std::string_view bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[index]);
}

// ---- characters ------------------------------------------------------------

KeyDecoding decode_character(std::string_view bytes, bool more_may_follow) {
  const unsigned char lead = byte_at(bytes, 0);
  const KeyDecoding lead_alone = key(character_code(lead), 1);
  if (lead < 0x80) return lead_alone;

  // The ranges of the second byte exclude overlong forms, surrogates and code
  // points above U+10FFFF, so every sequence accepted is valid UTF-8.
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code_point = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code_point = lead & 0x0fu;
    if (lead == 0xe0) second_low = 0xa0;
    if (lead == 0xed) second_high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code_point = lead & 0x07u;
    if (lead == 0xf0) second_low = 0x90;
    if (lead == 0xf4) second_high = 0x8f;
  } else {
    return lead_alone;
  }

  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return cut_short(more_may_follow, lead_alone);
    const unsigned char next = byte_at(bytes, i);
    const unsigned char low = i == 1 ? second_low : 0x80;
    const unsigned char high = i == 1 ? second_high : 0xbf;
    if (next < low || next > high) return lead_alone;
    code_point = code_point << 6 | (next & 0x3fu);
  }
  return key(character_code(code_point), length);
}

// ---- control sequences -----------------------------------------------------

constexpr unsigned char kCsi = 0x9b;  // CSI in one byte, as a terminal in 8-bit mode sends it
constexpr unsigned char kSs3 = 0x8f;  // SS3 in one byte

bool is_parameter_byte(unsigned char c) { return c >= 0x30 && c <= 0x3f; }
bool is_intermediate_byte(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool is_final_byte(unsigned char c) { return c >= 0x40 && c <= 0x7e; }

// A complete control sequence, as the grammar reads it.
struct ControlSequence {
  bool is_csi;                     // CSI, else SS3
  std::string_view parameters;     // bytes 0x30-0x3F: "1;5", "<0;10;5", "97:65;2"
  std::string_view intermediates;  // bytes 0x20-0x2F
  unsigned char final_byte;
  std::size_t length;  // all of it, introducer included
};

// The numbers of the parameters: fields split by ';', each in subfields split
// by ':'. An empty or absent number is 0.
struct Parameters {
  static constexpr std::size_t kFields = 4;
  static constexpr std::size_t kSubfields = 3;
  std::array<std::array<std::int32_t, kSubfields>, kFields> values{};
  std::size_t count = 0;       // how many fields
  bool has_private_marker = false;  // a byte of < = > ? among them

  std::int32_t at(std::size_t field, std::size_t subfield = 0) const {
    return field < kFields ? values[field][subfield] : 0;
  }
  // A field that defaults to 1 when it is absent or 0, as modifiers do.
  std::int32_t at_least_one(std::size_t field, std::size_t subfield = 0) const {
    const std::int32_t value = at(field, subfield);
    return value == 0 ? 1 : value;
  }
};

Parameters parse_parameters(std::string_view text) {
  Parameters parameters;
  if (text.empty()) return parameters;
  parameters.count = 1;
  std::size_t subfield = 0;
  for (const char c : text) {
    if (c == ';') {
      ++parameters.count;
      subfield = 0;
    } else if (c == ':') {
      ++subfield;
    } else if (c >= '0' && c <= '9') {
      const std::size_t field = parameters.count - 1;
      if (field >= Parameters::kFields || subfield >= Parameters::kSubfields) continue;
      std::int32_t& value = parameters.values[field][subfield];
      if (value < 10000000) value = value * 10 + (c - '0');
    } else {
      parameters.has_private_marker = true;
    }
  }
  return parameters;
}

// Reads a control sequence after its introducer, which takes the first
// `start` bytes: parameter bytes, intermediate bytes (CSI only), one final
// byte. A $ straight after the parameters is rxvt's final byte for Shift
// (ESC [ 2 $ is Shift+Insert). When the sequence is not complete, `decided`
// says what the bytes are: incomplete while more may follow, else dropped as
// far as they go; a byte that fits nowhere breaks the sequence off, and is
// left to start the next key.
bool read_sequence(std::string_view bytes, std::size_t start, bool is_csi, bool more_may_follow,
                   ControlSequence& sequence, KeyDecoding& decided) {
  std::size_t i = start;
  while (i < bytes.size() && is_parameter_byte(byte_at(bytes, i))) ++i;
  const std::size_t parameters_end = i;
  const bool rxvt_final = is_csi && i < bytes.size() && bytes[i] == '$';
  while (is_csi && !rxvt_final && i < bytes.size() && is_intermediate_byte(byte_at(bytes, i))) ++i;
  if (i == bytes.size()) {
    decided = cut_short(more_may_follow, skip(bytes.size()));
    return false;
  }
  const unsigned char final_byte = byte_at(bytes, i);
  if (!rxvt_final && !is_final_byte(final_byte)) {
    decided = skip(i);
    return false;
  }
  sequence = {is_csi, bytes.substr(start, parameters_end - start),
              bytes.substr(parameters_end, i - parameters_end), final_byte, i + 1};
  return true;
}

bool is_letter(std::int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The character that a key with the code point `code` makes with the xterm
// modifiers `modifiers` (1 + 1 Shift, 2 Alt, 4 Ctrl, ...): Shift makes a letter
// a capital, or gives the shifted code when the terminal reports it; Ctrl
// makes a letter or one of @ [ \ ] ^ _ its control code; Alt changes nothing,
// as with the Esc prefix.
std::int32_t produced_character(std::int32_t code, std::int32_t shifted, std::int32_t modifiers) {
  const bool shift = ((modifiers - 1) & 1) != 0;
  const bool ctrl = ((modifiers - 1) & 4) != 0;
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

// The reports that a terminal sends of its own accord, key releases, and the
// start of a bracketed paste, which are no key presses.
bool is_report(const ControlSequence& sequence, const Parameters& parameters) {
  const unsigned char f = sequence.final_byte;
  const bool plain = !parameters.has_private_marker && sequence.intermediates.empty();
  if (sequence.parameters.empty() && (f == 'I' || f == 'O')) return true;   // focus in, out
  if (sequence.parameters.starts_with('<') && (f == 'M' || f == 'm')) return true;  // SGR mouse
  if (plain && f == 'M' && parameters.count == 3) return true;               // urxvt mouse
  if (plain && f == '~' && sequence.parameters == "201") return true;        // a paste's end
  return plain && parameters.at(1, 1) == 3;                                  // a key's release
}

KeyDecoding decode_csi_sequence(const ControlSequence& sequence) {
  const Parameters parameters = parse_parameters(sequence.parameters);
  const std::size_t length = sequence.length;
  if (is_report(sequence, parameters)) return skip(length);
  const bool plain = !parameters.has_private_marker && sequence.intermediates.empty();
  if (!plain) return key(0, length);
  if (sequence.final_byte == '~' && sequence.parameters == "200") {
    return {Status::paste, 0, length};
  }
  if (sequence.final_byte == 'u' && parameters.at(0) > 0) {
    return key(produced_character(parameters.at(0), parameters.at(0, 1),
                                  parameters.at_least_one(1)),
               length);
  }
  if (sequence.final_byte == '~' && parameters.count == 3 && parameters.at(0) == 27 &&
      parameters.at(2) > 0) {
    return key(produced_character(parameters.at(2), 0, parameters.at_least_one(1)), length);
  }
  return key(0, length);
}

// Keys of the keypad in application mode, ESC O j to ESC O y: their characters.
constexpr std::string_view kKeypadCharacters = "*+,-./0123456789";

KeyDecoding decode_ss3_sequence(const ControlSequence& sequence) {
  const unsigned char f = sequence.final_byte;
  const std::size_t length = sequence.length;
  if (f == 'M') return key('\r', length);
  if (f == 'I') return key('\t', length);
  if (f == 'X') return key('=', length);
  if (f >= 'j' && f <= 'y') return key(kKeypadCharacters[f - 'j'], length);
  return key(0, length);
}

// CSI, whose introducer takes the first `start` bytes.
KeyDecoding decode_csi(std::string_view bytes, std::size_t start, bool more_may_follow) {
  if (bytes.size() > start && bytes[start] == 'M' && start + 1 == bytes.size()) {
    // ESC [ M: F1 of the SCO and FreeBSD consoles, or the start of a mouse report.
    return cut_short(more_may_follow, key(0, start + 1));
  }
  if (bytes.size() > start && bytes[start] == 'M') {
    // An X10 mouse report: ESC [ M and three bytes of any value.
    const std::size_t report = start + 4;
    if (bytes.size() < report) return cut_short(more_may_follow, skip(bytes.size()));
    return skip(report);
  }
  if (bytes.size() > start && bytes[start] == '[') {
    // The Linux console's F1 to F5, ESC [ [ A to ESC [ [ E; alone, F42 of the
    // FreeBSD console.
    if (bytes.size() == start + 1) return cut_short(more_may_follow, key(0, start + 1));
    return is_final_byte(byte_at(bytes, start + 1)) ? key(0, start + 2) : skip(start + 1);
  }
  ControlSequence sequence;
  KeyDecoding decided;
  if (!read_sequence(bytes, start, true, more_may_follow, sequence, decided)) return decided;
  return decode_csi_sequence(sequence);
}

KeyDecoding decode_ss3(std::string_view bytes, std::size_t start, bool more_may_follow) {
  ControlSequence sequence;
  KeyDecoding decided;
  if (!read_sequence(bytes, start, false, more_may_follow, sequence, decided)) return decided;
  return decode_ss3_sequence(sequence);
}

// ---- keys ------------------------------------------------------------------

KeyDecoding decode_any(std::string_view bytes, bool more_may_follow);

KeyDecoding decode_escape(std::string_view bytes, bool more_may_follow) {
  if (bytes.size() == 1) return cut_short(more_may_follow, key(kEscape, 1));
  const bool alone_after_introducer = bytes.size() == 2;
  if (bytes[1] == '[') {
    if (alone_after_introducer) return cut_short(more_may_follow, key('[', 2));  // Alt+[
    return decode_csi(bytes, 2, more_may_follow);
  }
  if (bytes[1] == 'O') {
    if (alone_after_introducer) return cut_short(more_may_follow, key('O', 2));  // Alt+O
    return decode_ss3(bytes, 2, more_may_follow);
  }

  // Alt with the key that follows: that key's code, one byte longer.
  KeyDecoding alt = decode_any(bytes.substr(1), more_may_follow);
  if (alt.status != Status::incomplete) ++alt.length;
  return alt;
}

KeyDecoding decode_any(std::string_view bytes, bool more_may_follow) {
  const unsigned char lead = byte_at(bytes, 0);
  if (lead == kEscape) return decode_escape(bytes, more_may_follow);
  if (lead == kCsi || lead == kSs3) {
    // Alone, the byte is a character of its own, as any byte that starts no UTF-8 character.
    if (bytes.size() == 1) return cut_short(more_may_follow, key(character_code(lead), 1));
    return lead == kCsi ? decode_csi(bytes, 1, more_may_follow)
                        : decode_ss3(bytes, 1, more_may_follow);
  }
  return decode_character(bytes, more_may_follow);
}

}  // namespace

KeyDecoding decode_key(std::string_view bytes, bool more_may_follow) {
  if (bytes.empty()) return incomplete();
  // No key is this long: what has not ended by now is decided as it stands.
  if (bytes.size() >= kLongestKeySequence) more_may_follow = false;
  return decode_any(bytes, more_may_follow);
}

PasteSkip skip_paste(std::string_view bytes) {
  constexpr std::string_view kEnds[] = {"\x1b[201~", "\x9b" "201~"};
  std::size_t ended_at = std::string_view::npos;
  for (const std::string_view end : kEnds) {
    const std::size_t at = bytes.find(end);
    if (at != std::string_view::npos) ended_at = std::min(ended_at, at + end.size());
  }
  if (ended_at != std::string_view::npos) return {true, ended_at};
  // Keep the longest tail that may still grow into an end.
  for (std::size_t kept = std::min<std::size_t>(bytes.size(), kEnds[0].size() - 1); kept > 0;
       --kept) {
    const std::string_view tail = bytes.substr(bytes.size() - kept);
    for (const std::string_view end : kEnds) {
      if (end.starts_with(tail)) return {false, bytes.size() - kept};
    }
  }
  return {false, bytes.size()};
}
