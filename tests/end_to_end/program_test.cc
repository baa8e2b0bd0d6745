// The program end to end without a terminal: its dialogue, its refusals and
// its sums, on every platform.

#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/dialogue.h"
#include "end_to_end/program_runner.h"
#include "support/named_rows.h"

namespace {

// The input has no line end, so the sixth value is ended by the end of the input itself. 1/2 + 1/3
// + 1/6 over the common denominator 6 is (3 + 2 + 1) / 6, expected as 6 / 6 because the sum is
// shown unreduced.
TEST(WithoutTerminalTest, ShowsTheResultsAndCannotWaitForAKey) {
  const FinishedRun run = run_without_terminal("1 2 1 3 1 6");
  EXPECT_EQ(run.exit_status, exit_status_of(-1));  // no terminal to read
  EXPECT_EQ(run.standard_output, as_written(kPrompt + "\n" + results(6, 6)));
  EXPECT_EQ(run.standard_error, "");
}

// One input that the program must refuse. `message` is only the middle of the error line: the test
// adds "Errore: " before it and the line end after it.
struct RefusalCase {
  const char* name;
  std::string input;
  std::string message;
};

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

// The prompt comes before any value is read, so it stands on standard output even for a refusal;
// nothing may follow it there. Status 1, rather than that of -1, also shows that the program never
// got as far as the key wait.
TEST_P(RefusalTest, WritesOneLineAndComputesNothing) {
  const FinishedRun run = run_without_terminal(GetParam().input);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.standard_output, as_written(kPrompt + "\n"));
  EXPECT_EQ(run.standard_error, as_written("Errore: " + GetParam().message + "\n"));
}

#ifdef _WIN32
// In the C runtime's text mode a byte 0x1A (Ctrl+Z) ends the input there.
const RefusalCase kCtrlZInTheInput{"CtrlZEndsTheInput", "1 2 1 3 1\x1a" "6\n",
                                   "l'input e' finito prima del denominatore della terza frazione."};
#else
// Here the space makes the byte and the 6 a word of their own, which is refused as no number. The
// literal is split before the 6 because a hexadecimal escape takes in every hexadecimal digit that
// follows it.
const RefusalCase kCtrlZInTheInput{"CtrlZIsNoNumber", "1 2 1 3 1 \x1a" "6\n",
                                   "il denominatore della terza frazione non e' un numero intero."};
#endif

INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    testing::Values(
        RefusalCase{"Letter", "1 2 x\n", "il numeratore della seconda frazione non e' un numero intero."},
        RefusalCase{"Hexadecimal", "0x1A 2 1 3 1 6\n",
                    "il numeratore della prima frazione non e' un numero intero."},
        RefusalCase{"DecimalPointNamesItsOwnValue", "1 2.5 1 3 1 6\n",
                    "il denominatore della prima frazione non e' un numero intero."},
        RefusalCase{"FractionsWithSlashes", "1/2 1/3 1/6\n",
                    "il numeratore della prima frazione e' seguito da una barra: scrivi numeratore e "
                    "denominatore separati da uno spazio (1 2, non 1/2)."},
        RefusalCase{"FiveValues", "1 2 1 3 1\n",
                    "l'input e' finito prima del denominatore della terza frazione."},
        RefusalCase{"Empty", "", "l'input e' finito prima del numeratore della prima frazione."},
        RefusalCase{"OutOfRange", "1 2 3 4 2147483648 1\n",
                    "il numeratore della terza frazione e' fuori dall'intervallo da "
                    "-2147483648 a 2147483647."},
        RefusalCase{"ZeroDenominator", "1 2 1 0 1 6\n",
                    "il denominatore della seconda frazione e' zero."},
        kCtrlZInTheInput,
        RefusalCase{"CommonDenominatorTooLarge", "1 65536 1 65535 1 1\n",
                    "il m.c.m. dei denominatori ridotti e' maggiore di 2147483647."},
        RefusalCase{"NumeratorTooLarge", "2147483647 1 1 1 0 1\n",
                    "il numeratore della somma e' fuori dall'intervallo da -2147483648 a "
                    "2147483647."}),
    row_name);

// ---- the command line ----------------------------------------------------------

// --help and --version answer on standard output and end at once: the
// values given are not read. The help, as -h and --help alike: its usage
// line first, both options named, in plain ASCII, and lines that fit 80
// columns.
TEST(CommandLineTest, HelpSaysHowToUseTheProgram) {
  const FinishedRun help = run_without_terminal("1 2 1 3 1 6\n", {}, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.standard_error, "");
  EXPECT_EQ(help.standard_output.rfind(as_written("Uso: somma-frazioni [--help | --version]\n"), 0), 0u)
      << help.standard_output;
  EXPECT_NE(help.standard_output.find("-h, --help"), std::string::npos);
  EXPECT_NE(help.standard_output.find("--version"), std::string::npos);
  EXPECT_NE(help.standard_output.find("somma-frazioni(1)"), std::string::npos);  // where the rest is
  // The exit status of a refused input, as RefusalTest sees the program give it.
  EXPECT_NE(help.standard_output.find(as_written("lo stato di\nuscita e' 1.")), std::string::npos);
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < help.standard_output.size(); ++i) {
    const auto c = static_cast<unsigned char>(help.standard_output[i]);
    EXPECT_TRUE(c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7f)) << "byte " << int{c} << " at " << i;
    if (c == '\n') {
      EXPECT_LE(i - line_start, 81u) << help.standard_output.substr(line_start, i - line_start);
      line_start = i + 1;
    }
  }
  const FinishedRun short_form = run_without_terminal("1 2 1 3 1 6\n", {}, {"-h"});
  EXPECT_EQ(short_form.exit_status, 0);
  EXPECT_EQ(short_form.standard_output, help.standard_output);
}

TEST(CommandLineTest, VersionIsTheBuildsVersion) {
  const FinishedRun run = run_without_terminal("1 2 1 3 1 6\n", {}, {"--version"});
  EXPECT_EQ(run.exit_status, 0);
  // The std::string around the first literal is needed: two string literals cannot be joined with
  // +.
  EXPECT_EQ(run.standard_output, as_written(std::string("somma-frazioni ") + SOMMA_VERSION + "\n"));
  EXPECT_EQ(run.standard_error, "");
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string refused;  // the argument named in the message
};

void PrintTo(const ArgumentCase& row, std::ostream* out) { *out << row.name; }

class RefusedArgumentTest : public testing::TestWithParam<ArgumentCase> {};

// The input is valid, so only the arguments can cause the refusal. Empty standard output means
// that they are checked before the prompt is written.
TEST_P(RefusedArgumentTest, SaysWhichInOneLine) {
  const FinishedRun run = run_without_terminal("1 2 1 3 1 6\n", {}, GetParam().arguments);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, as_written("Errore: l'argomento " + GetParam().refused +
                                           " non e' previsto (somma-frazioni --help mostra "
                                           "l'uso).\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedArgumentTest,
    testing::Values(ArgumentCase{"Unknown", {"--verbose"}, "--verbose"},
                    ArgumentCase{"AValue", {"12"}, "12"},
                    ArgumentCase{"AfterHelp", {"--help", "x"}, "x"},
                    ArgumentCase{"BeforeVersion", {"-v", "--version"}, "-v"},
                    ArgumentCase{"Dash", {"-"}, "-"},
                    // Shown with its control characters visible, so that it
                    // cannot set the terminal's title, or anything else.
                    ArgumentCase{"ControlCharacters", {"\x1b]0;titolo\x07"}, "\\e]0;titolo\\a"},
                    ArgumentCase{"Delete", {"a\x7f" "b"}, "a\\x7fb"}),
    row_name);

#ifndef _WIN32
// Beyond ASCII, which Windows hands the program in a code page of its own:
// well-formed UTF-8 characters as they are, to the last; every byte of what
// is no well-formed UTF-8 escaped, and the C1 controls; the controls that
// reorder bidirectional text named by their code point.
INSTANTIATE_TEST_SUITE_P(
    BeyondAscii, RefusedArgumentTest,
    testing::Values(ArgumentCase{"EndsInACharacter", {"citt\xc3\xa0"}, "citt\xc3\xa0"},
                    ArgumentCase{"C1ControlAndLoneByte", {"citt\xc3\xa0\xc2\x9b" "1m\x9b" "2J\t"},
                                 "citt\xc3\xa0\\xc2\\x9b1m\\x9b2J\\x09"},
                    ArgumentCase{"OverlongCsi", {"a\xe0\x82\x9b" "2J"}, "a\\xe0\\x82\\x9b2J"},
                    ArgumentCase{"Surrogate", {"a\xed\xa0\x80" "b"}, "a\\xed\\xa0\\x80b"},
                    ArgumentCase{"PastTheLastCodePoint", {"a\xf4\x90\x80\x80" "b"}, "a\\xf4\\x90\\x80\\x80b"},
                    ArgumentCase{"CutShort", {"a\xe2\x82"}, "a\\xe2\\x82"},
                    ArgumentCase{"RightToLeftOverride", {"txt.\xe2\x80\xae" "exe"}, "txt.\\u202Eexe"},
                    ArgumentCase{"RightToLeftIsolate", {"a\xe2\x81\xa7" "b\xe2\x81\xa9"}, "a\\u2067b\\u2069"},
                    ArgumentCase{"LeftToRightMark", {"\xe2\x80\x8e" "x"}, "\\u200Ex"}),
    row_name);
#endif

// ---- the sums -------------------------------------------------------------------

struct TypedFraction {
  std::int64_t numerator;
  std::int64_t denominator;
};

using TypedFractions = std::array<TypedFraction, 3>;

// The denominator as the program reduces the fraction: to lowest terms when
// numerator and denominator are both at least 2, else as it is.
std::int64_t reduced_denominator(TypedFraction fraction) {
  // This also covers zero and negative values: 2/4 gives 2, but 1/4, 0/4 and -2/4 all keep 4.
  if (fraction.numerator < 2 || fraction.denominator < 2) return fraction.denominator;
  return fraction.denominator / std::gcd(fraction.numerator, fraction.denominator);
}

// The least common multiple of the reduced denominators, worked out exactly.
std::int64_t expected_common_denominator(const TypedFractions& fractions) {
  std::int64_t common = 1;
  for (const TypedFraction& fraction : fractions) {
    // A negative denominator counts by its size: -7, 3 and 1 give 21.
    common = std::lcm(common, std::abs(reduced_denominator(fraction)));
  }
  return common;
}

// Whether numerator / denominator is the exact rational sum of the fractions.
bool is_the_sum(std::int64_t numerator, std::int64_t denominator, const TypedFractions& fractions) {
  // A running fraction, starting at 0/1 and never reduced: 1/2, 1/3 and 1/6 take it through 1/2
  // and 5/6 to 36/36. No denominator may be zero, or the comparison below would mean nothing.
  std::int64_t sum_numerator = 0, sum_denominator = 1;
  for (const TypedFraction& fraction : fractions) {
    sum_numerator = sum_numerator * fraction.denominator + fraction.numerator * sum_denominator;
    sum_denominator *= fraction.denominator;
  }
  // Cross-multiplying avoids division and rounding, and holds for negative denominators too: 6/6
  // against 36/36 compares 216 with 216.
  return numerator * sum_denominator == sum_numerator * denominator;
}

// The two results as the program shows them, read back; empty when the
// output is not the prompt and the two result lines.
struct ShownSum {
  std::int64_t common_denominator;
  std::int64_t numerator;
};

std::optional<ShownSum> read_shown_sum(const std::string& output) {
  ShownSum shown{};
  std::int64_t denominator_of_the_sum = 0;
  // White space in the format matches any run of white space, so "\n" also accepts the CR LF of
  // Windows. The dialogue's wording is repeated here and must change along with the program's.
  // Text after the third number is not looked at.
  const int read = std::sscanf(output.c_str(),
                               "Fornisci 3 frazioni da sommare (num  den):\n"
                               "L' m.c.m. delle frazioni e': %" SCNd64 "\n"
                               "La frazione risultante e':  %" SCNd64 " / %" SCNd64,
                               &shown.common_denominator, &shown.numerator, &denominator_of_the_sum);
  // The program shows the common denominator twice, and the two must agree; that is why ShownSum
  // keeps it once.
  if (read != 3 || denominator_of_the_sum != shown.common_denominator) return std::nullopt;
  return shown;
}

// The shown sum, read back, equals the exact rational sum of the three
// fractions, over the least common multiple of the denominators as reduced.
TEST(WithoutTerminalTest, ShownSumsAreExact) {
  // A fixed seed repeats the same fractions on each run with the same standard library; another
  // library may draw different ones from it.
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> value(-30, 30);
  for (int round = 0; round < 150; ++round) {
    TypedFractions fractions{};
    std::ostringstream typed;
    for (TypedFraction& fraction : fractions) {
      fraction.numerator = value(random);
      // Zero is drawn again because the program refuses it as a denominator. With values from -30
      // to 30 the results stay far inside 32 bits, so every round must end in a shown sum.
      do fraction.denominator = value(random); while (fraction.denominator == 0);
      typed << fraction.numerator << ' ' << fraction.denominator << '\n';
    }
    const FinishedRun run = run_without_terminal(typed.str());
    ASSERT_EQ(run.exit_status, exit_status_of(-1)) << typed.str() << run.standard_error;
    const std::optional<ShownSum> shown = read_shown_sum(run.standard_output);
    ASSERT_TRUE(shown) << typed.str() << run.standard_output;
    // Both checks are needed: is_the_sum accepts any equal fraction, so 1/1 would pass for 6/6 if
    // the denominator were not checked by itself.
    EXPECT_EQ(shown->common_denominator, expected_common_denominator(fractions)) << typed.str();
    EXPECT_TRUE(is_the_sum(shown->numerator, shown->common_denominator, fractions)) << typed.str();
  }
}

}  // namespace
