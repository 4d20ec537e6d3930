#include "ledger/run/decimal_sum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::ledger {
namespace {

DecimalSum Sum(const std::vector<std::string>& texts) {
  DecimalSum sum;
  for (const std::string& text : texts) {
    EXPECT_TRUE(sum.Add(text)) << text;
  }
  return sum;
}

std::string Zeros(std::size_t count) {
  return std::string(count, '0');
}

struct SumCase {
  std::vector<std::string> texts;
  std::string sum;
  bool roundTrips;
};

// Sums as the 个提 texts add up: exactly, whatever a double would make of them, written in full.
TEST(DecimalSumTest, AddsTheTextsExactly) {
  const SumCase cases[] = {
      {{}, "0", true},
      {{"299.16", "314.16"}, "613.32", true},
      // In double, 0.1 + 0.2 is 0.30000000000000004.
      {{"0.1", "0.2"}, "0.3", true},
      {{"0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1"}, "1", true},
      {{"-0.0084"}, "-0.0084", true},
      // The exponent forms of NumberToText.
      {{"3e+019", "1"}, "30000000000000000001", false},
      {{"1.5e-007", "2"}, "2.00000015", true},
      {{"1e-016", "-1.5e-016"}, "-0.00000000000000005", true},
      {{"1e+016", "1"}, "10000000000000001", false},  // doubles are 2 apart there
      // Cancellation to zero and past it.
      {{"299.16", "-299.16"}, "0", true},
      {{"3e+019", "0.0001", "-3e+019"}, "0.0001", true},
      {{"1", "-1.0000000000000001"}, "-0.0000000000000001", true},
      {{"1e+300", "1e-300", "-1e+300"}, "0." + Zeros(299) + "1", true},
      // The ends of the double range: beyond the largest double, below the smallest.
      {{"1.797693134862e+308", "1.797693134862e+308"}, "3595386269724" + Zeros(296), false},
      {{"1.7976931348623157e+308"}, "17976931348623157" + Zeros(292), true},
      {{"4.940656458412e-324"}, "0." + Zeros(323) + "4940656458412", false},
      {{"5e-324"}, "0." + Zeros(323) + "5", true},
      {{"4.940656458412e-324", "-4.940656458411e-324"}, "0." + Zeros(335) + "1", false},
      // Zeros in every form, and plain texts with many digits.
      {{"0", "-0", "0.000", "0e+999", "00012.500"}, "12.5", true},
      {{"123456789012345678901234567890.123456789"},
       "123456789012345678901234567890.123456789",
       false},
  };
  for (const SumCase& c : cases) {
    const DecimalSum sum = Sum(c.texts);
    EXPECT_EQ(sum.Text(), c.sum) << ::testing::PrintToString(c.texts);
    EXPECT_EQ(sum.RoundTripsThroughDouble(), c.roundTrips) << ::testing::PrintToString(c.texts);
  }
}

// A text that is no finite number of NumberToText's form, or has a digit beyond the range the
// sum keeps, is refused and adds nothing.
TEST(DecimalSumTest, RefusesWhatIsNotAFiniteNumber) {
  for (const char* text :
       {"1.#INF", "-1.#INF", "-1.#IND", "1.#QNAN", "", "-", ".", "e5", "1e", "1e+", "+1", "1,000",
        "1.2.3", "12元", " 1", "1 ", "0x10", "1e+333", "1e-343"}) {
    DecimalSum sum;
    ASSERT_TRUE(sum.Add("7"));
    EXPECT_FALSE(sum.Add(text)) << text;
    EXPECT_EQ(sum.Text(), "7") << text;
  }
  // The last digits still in range.
  DecimalSum sum;
  EXPECT_TRUE(sum.Add("1e+332"));
  EXPECT_TRUE(sum.Add("1e-342"));
  EXPECT_EQ(sum.Text(), "1" + Zeros(332) + "." + Zeros(341) + "1");
}

// Sums of parts add up to the sum of the whole, as the grand total adds each salesperson's.
TEST(DecimalSumTest, SumsOfPartsAddUp) {
  DecimalSum first = Sum({"0.1", "-3e+019", "1.5e-007"});
  const DecimalSum second = Sum({"0.2", "3e+019", "-2"});
  first += second;
  EXPECT_EQ(first.Text(), "-1.69999985");
  EXPECT_EQ(first, Sum({"0.1", "-3e+019", "1.5e-007", "0.2", "3e+019", "-2"}));
  EXPECT_FALSE(first == Sum({"1.69999985"}));
}

// Many large amounts: the largest double a million times over stays exact, whatever the
// carries left for later.
TEST(DecimalSumTest, ManyLargeAmountsStayExact) {
  DecimalSum sum;
  for (int i = 0; i < 1'000'000; ++i) {
    ASSERT_TRUE(sum.Add("1.797693134862e+308"));
    ASSERT_TRUE(sum.Add("-0.000000001"));
  }
  EXPECT_EQ(sum.Text(), "1797693134861" + std::string(302, '9') + ".999");
}

}  // namespace
}  // namespace quorvane::ledger
