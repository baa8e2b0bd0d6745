// Feeds any bytes to the key decoder the way the key wait does, one byte at a
// time, and checks that every step makes progress and stays in bounds.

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
  while (next < size || !pending.empty()) {
    if (pending.empty()) pending += static_cast<char>(data[next++]);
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
  }
  return 0;
}
