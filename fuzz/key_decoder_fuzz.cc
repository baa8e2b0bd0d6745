// Feeds any bytes to the key decoder the way the key wait does, one byte at a
// time, and checks that every step makes progress and stays in bounds: no key
// is held incomplete past kLongestKeySequence bytes, and a paste, however
// long, is skipped with only a few bytes held.

#include <cstdlib>
#include <string>

#include "key_decoder.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::string pending;
  std::size_t next = 0;
  bool in_paste = false;
  while (next < size || !pending.empty()) {
    if (pending.empty() || in_paste) {
      if (next == size) break;  // the rest of an unfinished paste
      pending += static_cast<char>(data[next++]);
    }
    if (in_paste) {
      const PasteSkip skipped = skip_paste(pending);
      check(skipped.length <= pending.size());
      pending.erase(0, skipped.length);
      check(pending.size() < 6);
      in_paste = !skipped.ended;
      continue;
    }
    const bool more_may_follow = next < size;
    const KeyDecoding decoding = decode_key(pending, more_may_follow);
    if (decoding.status == KeyDecoding::Status::incomplete) {
      check(more_may_follow && pending.size() < kLongestKeySequence);
      pending += static_cast<char>(data[next++]);
      continue;
    }
    check(decoding.length >= 1 && decoding.length <= pending.size());
    if (decoding.status == KeyDecoding::Status::key) {
      check(decoding.code >= -128 && decoding.code <= 127);
    }
    pending.erase(0, decoding.length);
    in_paste = decoding.status == KeyDecoding::Status::paste;
  }
  return 0;
}
