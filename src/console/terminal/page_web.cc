// The page beside the web page's terminal (web/page.mjs), which takes the
// working of the sum as one text.

#include "console/terminal/page.h"

#include <emscripten.h>

#include <cstddef>

namespace {

EM_JS(void, hand_over_working, (const char* text, std::size_t length), {
  Module.page.showWorking(HEAPU8.slice(text, text + length));
});

}  // namespace

void show_working(std::string_view working) { hand_over_working(working.data(), working.size()); }
