// The program end to end without a terminal: its dialogue, its refusals and
// its sums, on every platform.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <numeric>
#include <random>
#include <sstream>
#include <string>

#include "end_to_end/dialogue.h"
#include "end_to_end/program_runner.h"
#include "support/named_rows.h"

namespace {

TEST(WithoutTerminalTest, ShowsTheResultsAndCannotWaitForAKey) {
  const FinishedRun run = run_without_terminal("1 2 1 3 1 6");
  EXPECT_EQ(run.exit_status, exit_status_of(-1));  // no terminal to read
  EXPECT_EQ(run.standard_output, as_written(kPrompt + "\n" + results(6, 6)));
  EXPECT_EQ(run.standard_error, "");
}

struct RefusalCase {
  const char* name;
  std::string input;
  std::string message;
};

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, WritesOneLineAndComputesNothing) {
  const FinishedRun run = run_without_terminal(GetParam().input);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.standard_output, as_written(kPrompt + "\n"));
  EXPECT_EQ(run.standard_error, as_written("Errore: " + GetParam().message + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    testing::Values(
        RefusalCase{"Letter", "1 2 x\n", "il numeratore della seconda frazione non e' un numero intero."},
        RefusalCase{"Hexadecimal", "0x1A 2 1 3 1 6\n",
                    "il denominatore della prima frazione non e' un numero intero."},
        RefusalCase{"FiveValues", "1 2 1 3 1\n",
                    "l'input e' finito prima del denominatore della terza frazione."},
        RefusalCase{"Empty", "", "l'input e' finito prima del numeratore della prima frazione."},
        RefusalCase{"OutOfRange", "1 2 3 4 2147483648 1\n",
                    "il numeratore della terza frazione e' fuori dall'intervallo da "
                    "-2147483648 a 2147483647."},
        RefusalCase{"ZeroDenominator", "1 2 1 0 1 6\n",
                    "il denominatore della seconda frazione e' zero."},
        RefusalCase{"CommonDenominatorTooLarge", "1 65536 1 65535 1 1\n",
                    "il m.c.m. dei denominatori ridotti e' maggiore di 2147483647."},
        RefusalCase{"NumeratorTooLarge", "2147483647 1 1 1 0 1\n",
                    "il numeratore della somma e' fuori dall'intervallo da -2147483648 a "
                    "2147483647."}),
    row_name);

// The shown sum, read back, equals the exact rational sum of the three
// fractions, over the least common multiple of the denominators as reduced.
TEST(WithoutTerminalTest, ShownSumsAreExact) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> value(-30, 30);
  for (int round = 0; round < 150; ++round) {
    std::int64_t p[3], q[3];
    std::ostringstream typed;
    for (int i = 0; i < 3; ++i) {
      p[i] = value(random);
      do q[i] = value(random); while (q[i] == 0);
      typed << p[i] << ' ' << q[i] << '\n';
    }
    const FinishedRun run = run_without_terminal(typed.str());
    ASSERT_EQ(run.exit_status, exit_status_of(-1)) << typed.str() << run.standard_error;
    std::int64_t shown_l = 0, shown_n = 0, shown_l_again = 0;
    ASSERT_EQ(std::sscanf(run.standard_output.c_str(),
                          "Fornisci 3 frazioni da sommare (num  den):\n"
                          "L' m.c.m. delle frazioni e': %" SCNd64 "\n"
                          "La frazione risultante e':  %" SCNd64 " / %" SCNd64,
                          &shown_l, &shown_n, &shown_l_again),
              3)
        << typed.str() << run.standard_output;
    ASSERT_EQ(shown_l, shown_l_again);

    // A fraction is brought to lowest terms when both of its values are at least 2.
    std::int64_t common = 1, numerator = 0, denominator = 1;
    for (int i = 0; i < 3; ++i) {
      const std::int64_t reduced = p[i] >= 2 && q[i] >= 2 ? q[i] / std::gcd(p[i], q[i]) : q[i];
      common = std::lcm(common, reduced < 0 ? -reduced : reduced);
      numerator = numerator * q[i] + p[i] * denominator;
      denominator *= q[i];
    }
    EXPECT_EQ(shown_l, common) << typed.str();
    EXPECT_EQ(shown_n * denominator, numerator * shown_l) << typed.str();
  }
}

}  // namespace
