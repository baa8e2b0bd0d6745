// Names for the rows of a parameterised test: each row carries its own
// `name`, so that a failure names the case it failed on.
#pragma once

#include <gtest/gtest.h>

#include <string>

// For INSTANTIATE_TEST_SUITE_P(Table, Suite, testing::ValuesIn(kRows), row_name).
// Beside each row type, `void PrintTo(const Row& row, std::ostream* out) {
// *out << row.name; }` has a failing row printed by its name too, not as its
// bytes (GoogleTest finds it beside the type, so it cannot be written once here).
inline constexpr auto row_name = [](const auto& info) { return std::string(info.param.name); };
