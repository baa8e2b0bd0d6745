/*
 * Feeds scripted text to read_fractions and checks the six values it returns, or the kind and
 * position of its refusal, then checks the Italian text that describe makes of a refusal. The text
 * goes in through an Input built over a list of pieces, one for each read, so a test decides where
 * a read is cut and whether the input ends or fails. Two tables hold accepted and refused texts
 * that fit in one piece; separate tests cover what needs several reads, a failing read or a look
 * at the input afterwards.
 */
#include "console/dialogue/fraction_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/named_rows.h"

namespace {

using Kind = InputError::Kind;

// An input that gives `pieces` one read each, then the end of the input or,
// with `then_fails`, a failed read.
Input input_of(std::vector<std::string> pieces, bool then_fails = false) {
  // The lambda owns its copy of the pieces and its position among them, so the Input can outlive
  // the arguments; it is mutable because each read moves the position on.
  return Input{[pieces, then_fails, read = std::size_t{0}](char* buffer, long capacity) mutable -> long {
    // The position no longer moves once the pieces are used up, so each later read gives the same
    // answer, 0 for the end or -1 for a failure.
    if (read == pieces.size()) return then_fails ? -1 : 0;
    const std::string& piece = pieces[read++];
    // A piece is handed out once, so whatever exceeds the capacity is dropped: pieces have to be
    // short. An empty piece gives a count of 0, the same as the end, which is how the row with the
    // empty text works.
    const long count = std::min(capacity, static_cast<long>(piece.size()));
    piece.copy(buffer, static_cast<std::size_t>(count));
    return count;
  }};
}

struct ReadCase {
  const char* name;
  std::string text;
  // The values as typed, since reading does not reduce: 5 and 010 are expected as 5/10, not 1/2.
  std::array<Fraction, 3> fractions;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type.
void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class ReadFractionsTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFractionsTest, ReadsSixIntegers) {
  Input input = input_of({GetParam().text});
  const FractionInput result = read_fractions(input);
  const auto* fractions = std::get_if<0>(&result);
  // The pointer is null when the variant holds an error; the assertion leaves the test before the
  // loop dereferences it.
  ASSERT_NE(fractions, nullptr);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*fractions)[i].numerator, GetParam().fractions[i].numerator) << "fraction " << i;
    EXPECT_EQ((*fractions)[i].denominator, GetParam().fractions[i].denominator) << "fraction " << i;
  }
}

// In the row of limits, -2147483648 passes because the sign is applied to the magnitude before the
// range check. In "2-3" the minus ends the 2 but stays in the input, so the next value reads it as
// its own sign and becomes -3.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFractionsTest,
    testing::Values(
        ReadCase{"OneLine", "1 2 1 3 1 6\n", {{{1, 2}, {1, 3}, {1, 6}}}},
        ReadCase{"OnePerLine", "1\n2\n1\n3\n1\n6\n", {{{1, 2}, {1, 3}, {1, 6}}}},
        ReadCase{"TabsAndCarriageReturns", "\t1\r\n 2 \v1\f3  1 6", {{{1, 2}, {1, 3}, {1, 6}}}},
        ReadCase{"NoFinalLineEnd", "1 2 1 3 1 6", {{{1, 2}, {1, 3}, {1, 6}}}},
        ReadCase{"SignsAndLeadingZeros", "+5 010 -0 -7 -00000000000000000001 +3", {{{5, 10}, {0, -7}, {-1, 3}}}},
        ReadCase{"Limits", "-2147483648 2147483647 2147483647 -2147483648 0 1",
                 {{{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {0, 1}}}},
        ReadCase{"RestAfterTheSixthIsLeft", "1 2 3 4 5 6 x", {{{1, 2}, {3, 4}, {5, 6}}}},
        ReadCase{"SignAfterTheSixthBeginsASeventh", "1 2 3 4 5 6-7", {{{1, 2}, {3, 4}, {5, 6}}}},
        ReadCase{"PlusAfterTheSixthBeginsASeventh", "1 2 1 3 1 6+3", {{{1, 2}, {1, 3}, {1, 6}}}},
        ReadCase{"SignBeginsTheNextValue", "2-3 1 1 1 1", {{{2, -3}, {1, 1}, {1, 1}}}}),
    row_name);

struct ErrorCase {
  const char* name;
  std::string text;
  Kind kind;
  int value_index;
};

void PrintTo(const ErrorCase& row, std::ostream* out) { *out << row.name; }

class ReadFractionsErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ReadFractionsErrorTest, StopsAtTheFirstBadValue) {
  Input input = input_of({GetParam().text});
  const FractionInput result = read_fractions(input);
  const auto* error = std::get_if<InputError>(&result);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind, GetParam().kind);
  EXPECT_EQ(error->value_index, GetParam().value_index);
}

// A lone sign at the end counts as no integer, not as the end of input, because the value has
// already begun. The range is checked before whatever follows the digits, and the 23 nines stop
// growing at the cap of 2^32, which is still out of range. In "-1/-3" the sign after the slash is
// passed over to find the digit that makes it a slash error; in "1/ 2" a space follows instead.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFractionsErrorTest,
    testing::Values(ErrorCase{"Letter", "1 2 x\n", Kind::not_an_integer, 2},
                    ErrorCase{"SignAlone", "+x 1 1 1 1 1", Kind::not_an_integer, 0},
                    ErrorCase{"SignAtEnd", "1 2 1 3 1 -", Kind::not_an_integer, 5},
                    ErrorCase{"PlusMinus", "+-1 1 1 1 1 1", Kind::not_an_integer, 0},
                    ErrorCase{"MinusMinus", "1 --1 1 1 1 1", Kind::not_an_integer, 1},
                    ErrorCase{"MinusPlus", "1 1 -+1 1 1 1", Kind::not_an_integer, 2},
                    // What cannot end a number, glued to it: that value is refused, wherever it stands.
                    ErrorCase{"Hex", "0x1A 1 1 1 1 1", Kind::not_an_integer, 0},
                    ErrorCase{"DecimalPointFirst", "1.5 2 1 3 1 6", Kind::not_an_integer, 0},
                    ErrorCase{"DecimalPointSecond", "1 2.5 1 3 1 6", Kind::not_an_integer, 1},
                    ErrorCase{"CommaFourth", "1 2 1 3,5 1 6", Kind::not_an_integer, 3},
                    ErrorCase{"SixthWithADecimalPoint", "1 2 1 3 1 1.5\n", Kind::not_an_integer, 5},
                    ErrorCase{"SixthWithLetters", "1 2 1 3 1 6abc", Kind::not_an_integer, 5},
                    ErrorCase{"SixthWithAnExponent", "1 2 1 3 1 6e9", Kind::not_an_integer, 5},
                    // A slash between two numbers: a fraction written as a pupil writes it.
                    ErrorCase{"Slash", "1/2 1/3 1/6", Kind::slash, 0},
                    ErrorCase{"SlashAfterADenominator", "1 2/3 1 1 1", Kind::slash, 1},
                    ErrorCase{"SlashBeforeASign", "1 2 -1/-3 1 6", Kind::slash, 2},
                    ErrorCase{"SixthWithASlash", "1 2 1 3 1 6/7", Kind::slash, 5},
                    ErrorCase{"SlashBeforeNoNumber", "1/ 2 1 3 1 6", Kind::not_an_integer, 0},
                    ErrorCase{"SlashAtTheEnd", "1 2 1 3 1 6/", Kind::not_an_integer, 5},
                    ErrorCase{"Empty", "", Kind::end_of_input, 0},
                    ErrorCase{"BlankOnly", " \n\t\n", Kind::end_of_input, 0},
                    ErrorCase{"FiveValues", "1 2 1 3 1\n", Kind::end_of_input, 5},
                    ErrorCase{"AboveTheRange", "2147483648 1 1 1 1 1", Kind::out_of_range, 0},
                    ErrorCase{"BelowTheRange", "1 1 1 -2147483649 1 1", Kind::out_of_range, 3},
                    ErrorCase{"FarAboveTheRange", "1 99999999999999999999999 1 1 1 1",
                              Kind::out_of_range, 1},
                    ErrorCase{"ZeroDenominator", "1 2 3 0 5 6", Kind::zero_denominator, 3},
                    ErrorCase{"NegativeZeroDenominator", "1 -0 3 4 5 6", Kind::zero_denominator, 1},
                    ErrorCase{"ZeroLastDenominator", "1 2 3 4 5 000", Kind::zero_denominator, 5}),
    row_name);

// A plain test can share the suite name with the table, whose tests are registered under the
// prefix Table/.
TEST(ReadFractionsTest, LeavesTheCharacterThatEndsTheSixthNumber) {
  Input input = input_of({"1 2 1 3 1 6\nq"});
  ASSERT_EQ(read_fractions(input).index(), 0u);
  EXPECT_EQ(peek_byte(input), '\n');
}

// A number, a sign or the space between values can be cut between two reads,
// as a typed line or a pipe's writes cut them.
TEST(ReadFractionsTest, ReadsValuesCutBetweenReads) {
  // The pieces join to -12, 1, 3, 1, 67 and 8: the first value spans three reads, and the fifth is
  // cut between its digits.
  Input input = input_of({"-", "1", "2 ", " 1", "\n3 1 6", "7 8"});
  const FractionInput result = read_fractions(input);
  const auto* fractions = std::get_if<0>(&result);
  ASSERT_NE(fractions, nullptr);
  EXPECT_EQ((*fractions)[0].numerator, -12);
  EXPECT_EQ((*fractions)[2].numerator, 67);
}

TEST(ReadFractionsErrorTest, TellsAFailedReadFromTheEnd) {
  const struct {
    std::vector<std::string> pieces;
    int value_index;
  } cases[] = {{{}, 0}, {{"1 2 1 "}, 3}, {{"1 2 1 -"}, 3}, {{"1 2 1 3 1 6"}, 5}};
  for (const auto& c : cases) {
    Input input = input_of(c.pieces, true);
    const FractionInput result = read_fractions(input);
    const auto* error = std::get_if<InputError>(&result);
    ASSERT_NE(error, nullptr) << c.value_index;
    EXPECT_EQ(error->kind, Kind::read_failure) << c.value_index;
    EXPECT_EQ(error->value_index, c.value_index);
    // And it stays failed.
    EXPECT_EQ(peek_byte(input), kReadFailure);
  }
}

// Each kind appears once. The index picks the words: 3 is odd, so the denominator, and 3 / 2 = 1
// selects the second ordinal.
TEST(DescribeInputErrorTest, NamesTheValueInItalian) {
  EXPECT_EQ(describe({Kind::not_an_integer, 3}),
            "Errore: il denominatore della seconda frazione non e' un numero intero.");
  EXPECT_EQ(describe({Kind::end_of_input, 4}),
            "Errore: l'input e' finito prima del numeratore della terza frazione.");
  EXPECT_EQ(describe({Kind::out_of_range, 0}),
            "Errore: il numeratore della prima frazione e' fuori dall'intervallo da "
            "-2147483648 a 2147483647.");
  EXPECT_EQ(describe({Kind::zero_denominator, 5}),
            "Errore: il denominatore della terza frazione e' zero.");
  EXPECT_EQ(describe({Kind::slash, 0}),
            "Errore: il numeratore della prima frazione e' seguito da una barra: scrivi numeratore e "
            "denominatore separati da uno spazio (1 2, non 1/2).");
  EXPECT_EQ(describe({Kind::read_failure, 1}),
            "Errore: lettura dell'input non riuscita (denominatore della prima frazione).");
}

}  // namespace
