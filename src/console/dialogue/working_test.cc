#include "console/dialogue/working.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "worked_sums.h"

namespace {

// ---- the worked sums, the table that the page's tests read too ----

// The table's text without the white space between its tokens, as
// working_as_json writes its text.
std::string compact(std::string_view json) {
  std::string text;
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string && c == '\\') {
      text += json.substr(i++, 2);
      continue;
    }
    if (c == '"') in_string = !in_string;
    if (in_string || (c != ' ' && c != '\n' && c != '\t' && c != '\r')) text += c;
  }
  return text;
}

// The length of the JSON value at the start of `text`: a string, an object or
// an array with what it holds, or a word (null).
std::size_t value_length(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      if (!in_string && depth == 0) return i + 1;
      continue;
    }
    if (c == '"') in_string = true;
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    if (depth == 0 && (c == '}' || c == ']' || c == ',')) return c == ',' ? i : i + 1;
  }
  return text.size();
}

// The value of `key` in the compact object `row`, as its text.
std::string field(std::string_view row, std::string_view key) {
  std::string name = "\"";
  name.append(key);
  name += "\":";
  const std::size_t at = row.find(name);
  if (at == std::string_view::npos) return "";
  const std::string_view value = row.substr(at + name.size());
  return std::string(value.substr(0, value_length(value)));
}

struct WorkedSum {
  std::string name;
  std::array<Fraction, 3> entered;
  std::string working;  // as working_as_json writes it; null where the sum is refused
};

void PrintTo(const WorkedSum& sum, std::ostream* out) { *out << sum.name; }

std::vector<WorkedSum> worked_sums() {
  const std::string table = compact(kWorkedSums);
  std::vector<WorkedSum> sums;
  for (std::size_t at = 1; at < table.size() && table[at] == '{'; at += value_length(table.substr(at)) + 1) {
    const std::string_view row = std::string_view(table).substr(at, value_length(table.substr(at)));
    WorkedSum sum;
    const std::string name = field(row, "name");
    sum.name = name.substr(1, name.size() - 2);
    std::istringstream values(field(row, "values").substr(1));
    for (Fraction& fraction : sum.entered) values >> fraction.numerator >> fraction.denominator;
    sum.working = field(row, "working");
    sums.push_back(sum);
  }
  return sums;
}

class WorkingTest : public testing::TestWithParam<WorkedSum> {};

// The working of each worked sum, every step in it, as the page reads it; no
// working where the sum is refused.
TEST_P(WorkingTest, ShowsEachStepOfTheSum) {
  const WorkedSum& row = GetParam();
  const SumOutcome outcome = add_over_common_denominator(row.entered);
  const auto* sum = std::get_if<SumOverCommonDenominator>(&outcome);
  if (row.working == "null") {
    EXPECT_EQ(sum, nullptr);
    return;
  }
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(working_as_json(work_out(row.entered, *sum)), row.working);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkingTest, testing::ValuesIn(worked_sums()),
                         [](const testing::TestParamInfo<WorkedSum>& row) { return row.param.name; });

// Terms beyond 32 bits whose sum fits: each exact.
TEST(WorkingTest, TermsOf63BitsAreExact) {
  const std::array<Fraction, 3> entered{{{INT_MAX, 1}, {-INT_MAX, 1}, {1, INT_MAX}}};
  const auto sum = std::get<SumOverCommonDenominator>(add_over_common_denominator(entered));
  const Working working = work_out(entered, sum);
  EXPECT_EQ(working.terms[0], std::int64_t{4611686014132420609});
  EXPECT_EQ(working.terms[1], -std::int64_t{4611686014132420609});
  EXPECT_EQ(working.lowest_sum.numerator, 1);
  EXPECT_EQ(working.lowest_sum.denominator, INT_MAX);
}

// The working's own figures agree with the sum the terminal shows, whatever
// the fractions: the m.c.m. is the product of its prime powers, the terms add
// up to the numerator, and each lowest terms is the fraction it came from.
TEST(WorkingTest, AgreesWithTheSumShown) {
  const std::int32_t values[] = {-12, -7, -1, 1, 2, 6, 8, 9, 10, 12, 25, 36, 49, 64, 97, 120, 1024, 65536};
  for (const std::int32_t a : values) {
    for (const std::int32_t b : values) {
      for (const std::int32_t c : values) {
        const std::array<Fraction, 3> entered{{{a, b}, {c, a}, {b, c}}};
        const SumOutcome outcome = add_over_common_denominator(entered);
        const auto* sum = std::get_if<SumOverCommonDenominator>(&outcome);
        if (sum == nullptr) continue;
        const Working working = work_out(entered, *sum);
        std::int64_t product = 1;
        for (std::size_t i = 0; i < working.common_denominator_factors.count; ++i) {
          const PrimePower power = working.common_denominator_factors.powers[i];
          for (std::int32_t e = 0; e < power.exponent; ++e) product *= power.prime;
        }
        EXPECT_EQ(product, sum->common_denominator) << a << ' ' << b << ' ' << c;
        EXPECT_EQ(working.terms[0] + working.terms[1] + working.terms[2], sum->numerator)
            << a << ' ' << b << ' ' << c;
        for (std::size_t i = 0; i < 3; ++i) {
          const LowestTerms& lowest = working.lowest[i];
          EXPECT_GT(lowest.denominator, 0);
          EXPECT_EQ(lowest.numerator * working.reduced[i].denominator,
                    std::int64_t{working.reduced[i].numerator} * lowest.denominator);
          EXPECT_EQ(working.divisors[i] * std::int64_t{working.reduced[i].numerator}, entered[i].numerator);
        }
        const LowestTerms& lowest = working.lowest_sum;
        EXPECT_EQ(lowest.numerator * lowest.divisor, sum->numerator);
        EXPECT_EQ(lowest.denominator * lowest.divisor, sum->common_denominator);
      }
    }
  }
}

}  // namespace
