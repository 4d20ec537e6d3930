#include "calc/commission.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "tests/calc/commission_reference.h"
#include "tests/calc/extended_operands.h"

namespace quorvane {
namespace {

#if defined(QUORVANE_HAVE_X87_REFERENCE)

// A bounded sample of what tools/extended_diff runs at length: the real handler against the
// rule done by the x87 unit, over random selections and typed numbers.
TEST(CalculateAgainstX87, RandomSelectionsAndTypedNumbers) {
  // The Windows runtime may start the FPU at 53-bit precision; the reference needs 64.
  const extended_check::X87ExtendedPrecision precision;
  constexpr int kCases = 200000;
  commission_check::CaseGenerator generator(20261212);
  int mismatches = 0;
  for (int i = 0; i < kCases; ++i) {
    std::string description;
    if (!commission_check::CheckOnce(generator.Next(), &description) && mismatches++ < 10) {
      ADD_FAILURE() << description;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The record of the same runs: every operand and rounded value it notes is the one the x87 unit
// forms at that step of the rule.
TEST(CalculateAgainstX87, RecordedWorkingHoldsTheValuesOfEachStep) {
  const extended_check::X87ExtendedPrecision precision;
  constexpr int kCases = 100000;
  commission_check::CaseGenerator generator(20261213);
  int mismatches = 0;
  for (int i = 0; i < kCases; ++i) {
    const commission_check::Case c = generator.Next();
    commission_check::RuleChoice choice(c.selected);
    const auto rule = choice.Choose();
    testing::TableForm form(c.selected, {{Control::编辑框1, c.price.text},
                                         {Control::编辑框2, c.quantity.text},
                                         {Control::编辑框3, c.team.text}});
    CommissionWorking working;
    OnCalculateClicked(form, &working);
    if (working.completed != rule.has_value()) {
      ADD_FAILURE() << "selected \"" << c.selected << "\": completed " << working.completed;
      ++mismatches;
      continue;
    }
    if (!rule) {
      continue;
    }
    const auto same = [](double a, double b) {
      return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    const double net = commission_check::X87SalesPart(c.price.value, rule->baseCost, 1.0, 1.0);
    const double sales =
        commission_check::X87SalesPart(c.price.value, rule->baseCost, c.quantity.value, rule->rate);
    const double teamPart = rule->teamPart ? commission_check::X87TeamPart(c.team.value) : 0.0;
    const double result = rule->teamPart ? commission_check::X87Sum(sales, teamPart) : sales;
    const bool matches =
        same(working.unitPrice, c.price.value) && same(working.baseCost, rule->baseCost) &&
        same(working.netUnitPrice, net) && same(working.quantity, c.quantity.value) &&
        same(working.commissionRate, rule->rate) && same(working.salesPart, sales) &&
        same(working.teamCommission, rule->teamPart ? c.team.value : 0.0) &&
        same(working.teamPart, teamPart) && same(working.result, result) &&
        working.resultText.view() == form.Text(Control::编辑框4) &&
        (working.salesLevel == CommissionWorking::SalesLevel::kS4ToS7) == rule->teamPart;
    if (!matches && mismatches++ < 10) {
      ADD_FAILURE() << "selected \"" << c.selected << "\", price \"" << c.price.text
                    << "\", quantity \"" << c.quantity.text << "\", team \"" << c.team.text
                    << "\": the record differs from the rule's steps";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

#else

TEST(CalculateAgainstX87, RecordedWorkingHoldsTheValuesOfEachStep) {
  GTEST_SKIP() << "long double is not the x87 80-bit format on this target";
}

TEST(CalculateAgainstX87, RandomSelectionsAndTypedNumbers) {
  GTEST_SKIP() << "long double is not the x87 80-bit format on this target, so there is no "
                  "reference to compare the handler with";
}

#endif

}  // namespace
}  // namespace quorvane
