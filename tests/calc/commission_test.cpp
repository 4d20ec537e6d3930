#include "calc/commission.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "calc/numeric_text.h"
#include "tests/support/cp936.h"
#include "tests/support/table_form.h"

namespace quorvane {
namespace {

using testing::Cp936;
using testing::TableForm;

using testing::Inputs;
// Radio buttons by serial number: 5 正规, 6 四大 / 7 商超, 8 行业 / 1 S1-S3, 2 S4-S7 /
// 3 新客户, 4 老客户.
struct RuleCase {
  const char* selected;
  const char* expectedLog;
  const char* expectedResult;
};
void PrintTo(const RuleCase& rule, std::ostream* os) {
  *os << "selected " << rule.selected;
}

class CommissionRules : public ::testing::TestWithParam<RuleCase> {};

// Unit price 10, quantity 100 and team commission 50 under each of the twelve rules.
TEST_P(CommissionRules, AskInOrderReadWhatTheRuleNeedsAndWriteTheResult) {
  const RuleCase& rule = GetParam();
  TableForm form(rule.selected, Inputs("10", "100", "50"));
  OnCalculateClicked(form);
  EXPECT_EQ(form.log, rule.expectedLog);
  EXPECT_EQ(form.Text(Control::编辑框4), rule.expectedResult);
  EXPECT_TRUE(form.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    TwelveRules, CommissionRules,
    ::testing::Values(RuleCase{"5713", "?5 ?7 ?1 ?3 r1 r2 w4", "299.16"},
                      RuleCase{"5714", "?5 ?7 ?1 ?3 ?4 r1 r2 w4", "199.44"},
                      RuleCase{"5723", "?5 ?7 ?1 ?2 ?3 r1 r2 r3 w4", "314.16"},
                      RuleCase{"5724", "?5 ?7 ?1 ?2 ?3 ?4 r1 r2 r3 w4", "214.44"},
                      RuleCase{"5813", "?5 ?7 ?8 ?1 ?3 r1 r2 w4", "299.25"},
                      RuleCase{"5814", "?5 ?7 ?8 ?1 ?3 ?4 r1 r2 w4", "199.5"},
                      RuleCase{"5823", "?5 ?7 ?8 ?1 ?2 ?3 r1 r2 r3 w4", "314.25"},
                      RuleCase{"5824", "?5 ?7 ?8 ?1 ?2 ?3 ?4 r1 r2 r3 w4", "214.5"},
                      RuleCase{"613", "?5 ?6 ?1 ?3 r1 r2 w4", "298.65"},
                      RuleCase{"614", "?5 ?6 ?1 ?3 ?4 r1 r2 w4", "199.1"},
                      RuleCase{"623", "?5 ?6 ?1 ?2 ?3 r1 r2 r3 w4", "313.8"},
                      RuleCase{"624", "?5 ?6 ?1 ?2 ?3 ?4 r1 r2 r3 w4", "214.2"},
                      // 四大 never asks the message type, whatever is selected there.
                      RuleCase{"6813", "?5 ?6 ?1 ?3 r1 r2 w4", "298.65"},
                      // Were both options of every group selected, the first of each would count.
                      RuleCase{"12345678", "?5 ?7 ?1 ?3 r1 r2 w4", "299.16"}));

struct MissingSelectionCase {
  const char* selected;
  const char* expectedLog;
  const char* expectedMessageUtf8;
};
void PrintTo(const MissingSelectionCase& missing, std::ostream* os) {
  *os << "selected " << missing.selected;
}

class MissingSelection : public ::testing::TestWithParam<MissingSelectionCase> {};

TEST_P(MissingSelection, ShowsTheFirstMissingGroupAndReadsAndWritesNothing) {
  const MissingSelectionCase& missing = GetParam();
  TableForm form(missing.selected, Inputs("10", "100", "50"));
  OnCalculateClicked(form);
  EXPECT_EQ(form.log, missing.expectedLog);
  ASSERT_EQ(form.messages.size(), 1u);
  EXPECT_EQ(form.messages[0].text, Cp936(missing.expectedMessageUtf8));
  EXPECT_EQ(form.messages[0].buttonCode, 0u);
  EXPECT_EQ(form.messages[0].title, "Error");
  EXPECT_EQ(form.Text(Control::编辑框4), "previous");
}

INSTANTIATE_TEST_SUITE_P(
    FirstMissingGroupWins, MissingSelection,
    ::testing::Values(MissingSelectionCase{"", "?5 ?6 !", "平台类型选择错误"},
                      MissingSelectionCase{"713", "?5 ?6 !", "平台类型选择错误"},
                      MissingSelectionCase{"5", "?5 ?7 ?8 !", "短信类型选择错误"},
                      MissingSelectionCase{"513", "?5 ?7 ?8 !", "短信类型选择错误"},
                      MissingSelectionCase{"57", "?5 ?7 ?1 ?2 !", "销售类型选择错误"},
                      MissingSelectionCase{"583", "?5 ?7 ?8 ?1 ?2 !", "销售类型选择错误"},
                      MissingSelectionCase{"6", "?5 ?6 ?1 ?2 !", "销售类型选择错误"},
                      MissingSelectionCase{"571", "?5 ?7 ?1 ?3 ?4 !", "客户类型选择错误"},
                      MissingSelectionCase{"572", "?5 ?7 ?1 ?2 ?3 ?4 !", "客户类型选择错误"},
                      MissingSelectionCase{"61", "?5 ?6 ?1 ?3 ?4 !", "客户类型选择错误"},
                      MissingSelectionCase{"62", "?5 ?6 ?1 ?2 ?3 ?4 !", "客户类型选择错误"}));

struct InputCase {
  const char* selected;
  const char* price;
  const char* quantity;
  const char* team;
  const char* expectedResult;
};
void PrintTo(const InputCase& input, std::ostream* os) {
  *os << "selected " << input.selected << " gives " << input.expectedResult;
}

class TypedInputs : public ::testing::TestWithParam<InputCase> {};

TEST_P(TypedInputs, GiveTheResultTextOfTheExtendedArithmetic) {
  const InputCase& input = GetParam();
  TableForm form(input.selected, Inputs(input.price, input.quantity, input.team));
  OnCalculateClicked(form);
  EXPECT_EQ(form.Text(Control::编辑框4), input.expectedResult);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeValues, TypedInputs,
    ::testing::Values(
        // The double result lies a little above 0.0648; 13 digits hide that.
        InputCase{"5713", "0.1", "3", "", "0.0648"}, InputCase{"5713", "0", "1", "", "-0.0084"},
        InputCase{"5713", "1e20", "1", "", "3e+019"}, InputCase{"5713", "1e400", "1", "", "1.#INF"},
        // Infinity times zero is an invalid operation: the default NaN.
        InputCase{"5713", "1e400", "0", "", "-1.#IND"},
        InputCase{"5713", "-1e400", "1", "1e400", "-1.#INF"},
        InputCase{"5723", "1e400", "1", "-1e400", "-1.#IND"},
        // D × Q = 2e308 is beyond the double range but stays finite in the extended format.
        InputCase{"5713", "1e300", "2e8", "", "6e+307"},
        // Empty texts read as 0: a negative zero under S1-S3, a positive one under S4-S7.
        InputCase{"5713", "", "", "", "0"}, InputCase{"624", "", "", "", "0"},
        // Under S1-S3 the team commission has no effect, whatever it holds.
        InputCase{"5713", "10", "100", "1e400", "299.16"},
        InputCase{"5713", "12\xD4\xAA", "1", "", "3.5916"},        // 12元
        InputCase{"5713", "\xA3\xB1\xA3\xB2", "1", "", "3.5916"},  // １２
        InputCase{"5713", "1,000", "1", "", "0.2916"},
        InputCase{"623",
                  "\xA1\xA1"
                  "10",
                  "100", " 5d1 ", "313.8"}));  // ideographic space

// The working a run records: the options it chose and every value it used, with unit price 10,
// quantity 100 and team commission 50. The run with a record behaves exactly as the window's.
struct WorkingCase {
  const char* selected;
  CommissionWorking::Platform platform;
  CommissionWorking::MessageType messageType;
  CommissionWorking::SalesLevel salesLevel;
  CommissionWorking::Customer customer;
  double baseCost;
  double rate;
  double netUnitPrice;
  double salesPart;
  double teamCommission, teamFactor, teamPart;  // 0 under S1-S3
  const char* result;
};
void PrintTo(const WorkingCase& working, std::ostream* os) {
  *os << "selected " << working.selected;
}

class RecordedWorking : public ::testing::TestWithParam<WorkingCase> {};

TEST_P(RecordedWorking, HoldsTheChoicesAndEveryValueTheRunUsed) {
  const WorkingCase& expected = GetParam();
  TableForm window(expected.selected, Inputs("10", "100", "50"));
  OnCalculateClicked(window);
  TableForm form(expected.selected, Inputs("10", "100", "50"));
  CommissionWorking working;
  OnCalculateClicked(form, &working);
  EXPECT_EQ(form.log, window.log);
  EXPECT_EQ(form.Text(Control::编辑框4), expected.result);

  ASSERT_TRUE(working.completed);
  EXPECT_EQ(working.platform, expected.platform);
  EXPECT_EQ(working.messageType, expected.messageType);
  EXPECT_EQ(working.salesLevel, expected.salesLevel);
  EXPECT_EQ(working.customer, expected.customer);
  EXPECT_EQ(working.unitPrice, 10);
  EXPECT_EQ(working.baseCost, expected.baseCost);
  EXPECT_EQ(working.netUnitPrice, expected.netUnitPrice);
  EXPECT_EQ(working.quantity, 100);
  EXPECT_EQ(working.commissionRate, expected.rate);
  EXPECT_EQ(working.salesPart, expected.salesPart);
  EXPECT_EQ(working.teamCommission, expected.teamCommission);
  EXPECT_EQ(working.teamFactor, expected.teamFactor);
  EXPECT_EQ(working.teamPart, expected.teamPart);
  EXPECT_EQ(working.resultText.view(), expected.result);
  EXPECT_EQ(NumberToText(working.result).view(), expected.result);
}

using W = CommissionWorking;
constexpr auto kRegular = W::Platform::kRegular;
constexpr auto kBigFour = W::Platform::kBigFour;
constexpr auto kSupermarket = W::MessageType::kSupermarket;
constexpr auto kIndustry = W::MessageType::kIndustry;
constexpr auto kS1ToS3 = W::SalesLevel::kS1ToS3;
constexpr auto kS4ToS7 = W::SalesLevel::kS4ToS7;
constexpr auto kNew = W::Customer::kNew;
constexpr auto kExisting = W::Customer::kExisting;

// B as the rule forms it, worked out apart in exact arithmetic: (10 - 0.028) rounds to the double
// 9.972, and 9.972 × 100 × 0.3 to 299.15999999999997, which the window shows as 299.16.
INSTANTIATE_TEST_SUITE_P(
    TwelveRules, RecordedWorking,
    ::testing::Values(WorkingCase{"5713", kRegular, kSupermarket, kS1ToS3, kNew, 0.028, 0.3, 9.972,
                                  299.15999999999997, 0, 0, 0, "299.16"},
                      WorkingCase{"5714", kRegular, kSupermarket, kS1ToS3, kExisting, 0.028, 0.2,
                                  9.972, 199.44, 0, 0, 0, "199.44"},
                      WorkingCase{"5723", kRegular, kSupermarket, kS4ToS7, kNew, 0.028, 0.3, 9.972,
                                  299.15999999999997, 50, 0.3, 15, "314.16"},
                      WorkingCase{"5724", kRegular, kSupermarket, kS4ToS7, kExisting, 0.028, 0.2,
                                  9.972, 199.44, 50, 0.3, 15, "214.44"},
                      WorkingCase{"5813", kRegular, kIndustry, kS1ToS3, kNew, 0.025, 0.3, 9.975,
                                  299.25, 0, 0, 0, "299.25"},
                      WorkingCase{"5814", kRegular, kIndustry, kS1ToS3, kExisting, 0.025, 0.2,
                                  9.975, 199.5, 0, 0, 0, "199.5"},
                      WorkingCase{"5823", kRegular, kIndustry, kS4ToS7, kNew, 0.025, 0.3, 9.975,
                                  299.25, 50, 0.3, 15, "314.25"},
                      WorkingCase{"5824", kRegular, kIndustry, kS4ToS7, kExisting, 0.025, 0.2,
                                  9.975, 199.5, 50, 0.3, 15, "214.5"},
                      WorkingCase{"613", kBigFour, kSupermarket, kS1ToS3, kNew, 0.045, 0.3, 9.955,
                                  298.65, 0, 0, 0, "298.65"},
                      WorkingCase{"614", kBigFour, kSupermarket, kS1ToS3, kExisting, 0.045, 0.2,
                                  9.955, 199.10000000000002, 0, 0, 0, "199.1"},
                      WorkingCase{"623", kBigFour, kSupermarket, kS4ToS7, kNew, 0.04, 0.3, 9.96,
                                  298.8, 50, 0.3, 15, "313.8"},
                      WorkingCase{"624", kBigFour, kSupermarket, kS4ToS7, kExisting, 0.04, 0.2,
                                  9.96, 199.20000000000002, 50, 0.3, 15, "214.2"},
                      // 四大 never asks the message type: an 行业 selection there leaves no trace.
                      WorkingCase{"6823", kBigFour, kSupermarket, kS4ToS7, kNew, 0.04, 0.3, 9.96,
                                  298.8, 50, 0.3, 15, "313.8"}));

// A run that stops at a missing selection says so in the record, whatever an earlier run left
// there.
TEST(RecordedWorking, IsNotCompletedWhenASelectionIsMissing) {
  CommissionWorking working;
  TableForm complete("5723", Inputs("10", "100", "50"));
  OnCalculateClicked(complete, &working);
  ASSERT_TRUE(working.completed);
  for (const char* selected : {"", "5", "57", "572", "62"}) {
    TableForm form(selected, Inputs("10", "100", "50"));
    OnCalculateClicked(form, &working);
    EXPECT_FALSE(working.completed) << selected;
    EXPECT_EQ(form.Text(Control::编辑框4), "previous") << selected;
    EXPECT_EQ(form.messages.size(), 1u) << selected;
  }
}

// Every click starts afresh: nothing of an earlier click carries over to the next one.
TEST(CalculateClicked, EachClickAsksAndReadsAgain) {
  TableForm form("5713", Inputs("10", "100"));
  OnCalculateClicked(form);
  OnCalculateClicked(form);
  EXPECT_EQ(form.log, "?5 ?7 ?1 ?3 r1 r2 w4 ?5 ?7 ?1 ?3 r1 r2 w4");
  EXPECT_EQ(form.Text(Control::编辑框4), "299.16");
}

}  // namespace
}  // namespace quorvane
