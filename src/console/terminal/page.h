// What the program hands to a page beside its terminal: the web page has
// room for the working of the sum under its terminal. A terminal or a console
// window has none, and its program carries nothing of the working.
#pragma once

#include <string_view>

// Whether there is a page beside the terminal.
inline constexpr bool kPageBesideTerminal = SOMMA_PAGE_BESIDE_TERMINAL;

// Hands the working of the sum, as the text of working_as_json
// (console/dialogue/working.h), to the page beside the terminal, which shows
// it once the result before it is on the screen. Defined only where
// kPageBesideTerminal.
void show_working(std::string_view working);
