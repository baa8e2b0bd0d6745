// Reads terminal descriptions as `infocmp -1 -x` writes them, on standard
// input, and checks that every key string among them that is one ECMA-48
// control sequence (CSI or SS3, in 7 or 8 bits) is read whole as one key.
// Prints each that does not, and how many were checked.
//
// Left out by design: the mouse's prefix (kmous), the focus reports that some
// descriptions list as keys (kxIN, kxOUT), and the strings ESC [ I and ESC [ O,
// which are Page Up and Page Down on the FreeBSD console but focus reports
// everywhere else, and are skipped as such.

#include <cstdio>
#include <iostream>
#include <set>
#include <string>

#include "console/keys/key_reader.h"

namespace {

// A capability's value with infocmp's escapes undone.
std::string unescape(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '^' && i + 1 < text.size()) {
      const char next = text[++i];
      bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
      continue;
    }
    if (c != '\\' || i + 1 == text.size()) {
      bytes += c;
      continue;
    }
    const char next = text[++i];
    switch (next) {
      case 'E': case 'e': bytes += '\x1b'; break;
      case 'n': case 'l': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      case 't': bytes += '\t'; break;
      case 'b': bytes += '\b'; break;
      case 'f': bytes += '\f'; break;
      case 's': bytes += ' '; break;
      default:
        if (next >= '0' && next <= '7') {
          int value = next - '0';
          for (int digits = 1; digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' &&
                               text[i + 1] <= '7';
               ++digits) {
            value = value * 8 + (text[++i] - '0');
          }
          bytes += static_cast<char>(value == 0 ? 0x80 : value);  // \0 stands for 0x80
        } else {
          bytes += next;  // \^ \\ \, \:
        }
    }
  }
  return bytes;
}

bool in(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// Whether the bytes are one control sequence, by ECMA-48's grammar: CSI
// (ESC [ or 0x9B), parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F,
// a final byte 0x40-0x7E; or SS3 (ESC O or 0x8F), parameter bytes, a final
// byte. Also two forms of its own that terminals use: rxvt's ESC [ n $, and
// the Linux console's ESC [ [ and a final byte. Key strings that are no such
// thing (two sequences in one, a sequence with no final byte, VT52's ESC A)
// are left out of this test.
bool is_one_control_sequence(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  bool csi = false;
  if (size >= 2 && bytes[0] == 0x1b && (bytes[1] == '[' || bytes[1] == 'O')) {
    csi = bytes[1] == '[';
    i = 2;
  } else if (size >= 1 && (bytes[0] == 0x9b || bytes[0] == 0x8f)) {
    csi = bytes[0] == 0x9b;
    i = 1;
  } else {
    return false;
  }
  if (csi && size == i + 2 && bytes[i] == '[') return in(bytes[i + 1], 0x40, 0x7e);
  while (i < size && in(bytes[i], 0x30, 0x3f)) ++i;
  if (csi && i + 1 == size && bytes[i] == '$') return true;
  while (csi && i < size && in(bytes[i], 0x20, 0x2f)) ++i;
  return i + 1 == size && in(bytes[i], 0x40, 0x7e);
}

// Whether the key reader, fed the bytes one by one as the key wait feeds
// them, waits within the pause after each but the last and gives a key at
// the last, or when the pause after it runs out (ESC [ M alone, which may
// also begin a mouse report). A wait without limit after the first byte
// means that the bytes so far were skipped, or made a key of their own.
bool is_read_as_one_key(const std::string& bytes) {
  std::size_t given = 0;
  const std::optional<std::int32_t> code = read_key([&](int wait_ms) {
    if (given > 0 && wait_ms < 0) return kReadFailed;
    if (given == bytes.size()) return kNothingInTime;
    return static_cast<int>(static_cast<unsigned char>(bytes[given++]));
  });
  return code.has_value() && given == bytes.size();
}

std::string shown(const std::string& bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    char escaped[8];
    if (c == 0x1b) {
      text += "\\E";
    } else if (c < 0x20 || c >= 0x7f) {
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      text += escaped;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

}  // namespace

int main() {
  const std::set<std::string> not_keys = {"kmous", "kxIN", "kxOUT"};
  const std::set<std::string> focus_reports = {"\x1b[I", "\x1b[O"};
  std::string terminal, line;
  std::size_t checked = 0, failed = 0, left_out = 0;
  std::set<std::string> seen;
  while (std::getline(std::cin, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] != '\t') {
      terminal = line.substr(0, line.find('|'));
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || line[1] != 'k' || line.back() != ',') continue;
    const std::string name = line.substr(1, equals - 1);
    const std::string bytes = unescape(line.substr(equals + 1, line.size() - equals - 2));
    if (not_keys.count(name) != 0 || focus_reports.count(bytes) != 0) continue;
    if (!is_one_control_sequence(bytes)) {
      if (bytes.size() > 1 && (bytes[0] == '\x1b' || bytes[0] == '\x9b' || bytes[0] == '\x8f')) {
        ++left_out;
      }
      continue;
    }
    ++checked;
    if (!seen.insert(bytes).second || is_read_as_one_key(bytes)) continue;
    ++failed;
    std::cout << terminal << " " << name << "=" << shown(bytes) << " is not read as one key\n";
  }
  std::cout << checked << " key strings checked, " << seen.size() << " different, " << failed
            << " not read as one key; " << left_out
            << " other escape strings left out, being no single control sequence\n";
  return failed == 0 && checked > 0 ? 0 : 1;
}
