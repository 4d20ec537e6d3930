#include "ledger/run/totals.h"

#include <gtest/gtest.h>

#include "ledger/run/messages.h"

#include <string>
#include <vector>

#include "ledger/run/decimal_sum.h"
#include "tests/support/cp936.h"

namespace quorvane::ledger {

void PrintTo(Encoding encoding, std::ostream* os) {
  *os << (encoding == Encoding::kUtf8 ? "UTF-8" : "GBK");
}

namespace {

// A cell as the test expects it: the UTF-8 text and whether it is a number.
struct ExpectedCell {
  std::string utf8;
  bool number;
};
using ExpectedLine = std::vector<ExpectedCell>;

struct LedgerRow {
  std::string name;  // UTF-8, trimmed
  bool computed;
  std::string commission;
};

std::string InEncoding(const std::string& utf8, Encoding encoding) {
  return encoding == Encoding::kUtf8 ? utf8 : testing::Cp936(utf8);
}

void ExpectTable(const TotalsTable& table, const std::vector<ExpectedLine>& expected,
                 Encoding encoding) {
  ASSERT_EQ(table.rowCount(), expected.size());
  for (std::size_t line = 0; line < expected.size(); ++line) {
    const auto cells = table.Row(line);
    ASSERT_EQ(cells.size(), expected[line].size()) << "line " << line;
    for (std::size_t column = 0; column < cells.size(); ++column) {
      SCOPED_TRACE(::testing::Message() << "line " << line << ", column " << column);
      EXPECT_EQ(cells[column].column, column);
      EXPECT_EQ(cells[column].text, InEncoding(expected[line][column].utf8, encoding));
      EXPECT_EQ(cells[column].number, expected[line][column].number);
    }
  }
}

class TotalsTest : public ::testing::TestWithParam<Encoding> {};

// A small month: salespeople in the order they first appear, rows without a name under （无）,
// rows with a 提示 counted and not summed, sums exact and in full.
TEST_P(TotalsTest, OneLinePerSalespersonAndTheGrandTotal) {
  const Encoding encoding = GetParam();
  const LedgerRow rows[] = {
      {"林子墨", true, "314.16"},
      {"周晓岚", false, ""},  // a row with a 提示
      {"", true, "0.1"},
      {"林子墨", true, "299.16"},
      {"周晓岚", true, "0.2"},
      {"郑雨桐", true, "1.#INF"},  // not a finite number: a row with a 提示
      {"", true, "0.2"},
      {"周晓岚", true, "0.1"},  // in double, 0.2 + 0.1 is
                                // 0.30000000000000004
      {"宋知远", true, "3e+019"},
      {"宋知远", true, "1"},  // 30000000000000000001 is no double
  };
  Totals totals(encoding, InEncoding("销售员", encoding));
  for (const LedgerRow& row : rows) {
    totals.AddRow(InEncoding(row.name, encoding), row.computed, row.commission);
  }
  EXPECT_EQ(totals.groups(), 4u);
  EXPECT_EQ(totals.GrandTotal(), "30000000000000000614.92");
  ExpectTable(
      totals,
      {
          {{"销售员", false}, {"算出行数", false}, {"带提示行数", false}, {"个提合计", false}},
          {{"林子墨", false}, {"2", true}, {"0", true}, {"613.32", true}},
          {{"周晓岚", false}, {"2", true}, {"1", true}, {"0.3", true}},
          {{"（无）", false}, {"2", true}, {"0", true}, {"0.3", true}},
          {{"郑雨桐", false}, {"0", true}, {"1", true}, {"0", true}},
          {{"宋知远", false}, {"2", true}, {"0", true}, {"30000000000000000001", false}},
          {{"合计", false}, {"8", true}, {"2", true}, {"30000000000000000614.92", false}},
      },
      encoding);
}

// Nothing but the header and 合计 for a ledger without rows; the rows are made afresh each time.
TEST_P(TotalsTest, NoRowsGiveAZeroTotal) {
  const Encoding encoding = GetParam();
  Totals totals(encoding, InEncoding("销售员", encoding));
  EXPECT_EQ(totals.groups(), 0u);
  EXPECT_EQ(totals.GrandTotal(), "0");
  const std::vector<ExpectedLine> expected = {
      {{"销售员", false}, {"算出行数", false}, {"带提示行数", false}, {"个提合计", false}},
      {{"合计", false}, {"0", true}, {"0", true}, {"0", true}},
  };
  ExpectTable(totals, expected, encoding);
  ExpectTable(totals, expected, encoding);
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, TotalsTest,
                         ::testing::Values(Encoding::kUtf8, Encoding::kGbk),
                         [](const ::testing::TestParamInfo<Encoding>& param) {
                           return param.param == Encoding::kUtf8 ? "Utf8" : "Gbk";
                         });

// Names are told apart by their bytes, never by a hash alone, and keep the order in which they
// first appear however the rows alternate.
TEST(TotalsNames, ManySalespeopleInOrderOfFirstAppearance) {
  Totals totals(Encoding::kUtf8, "销售员");
  constexpr int kPeople = 2000;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kPeople; ++i) {
      // Each person's rows come in a different order every round, sometimes twice in a row.
      const int person = round == 1 ? kPeople - 1 - i : i;
      const std::string name = "销售员" + std::to_string(person);
      totals.AddRow(name, true, "0.01");
      if (person % 7 == 0) {
        totals.AddRow(name, false, "");
      }
    }
  }
  EXPECT_EQ(totals.groups(), static_cast<std::size_t>(kPeople));
  EXPECT_EQ(totals.GrandTotal(), "60");
  ASSERT_EQ(totals.rowCount(), static_cast<std::size_t>(kPeople) + 2);
  for (int person = 0; person < kPeople; ++person) {
    const auto cells = totals.Row(static_cast<std::size_t>(person) + 1);
    EXPECT_EQ(cells[0].text, "销售员" + std::to_string(person));
    EXPECT_EQ(cells[1].text, "3");
    EXPECT_EQ(cells[2].text, person % 7 == 0 ? "3" : "0");
    EXPECT_EQ(cells[3].text, "0.03");
  }
}

// A group's sum is exact whatever its 个提 texts: kept as a count of 10^-18 while the numbers
// allow, and moved to a DecimalSum, without losing what it held, when one is too large or too
// fine for that. Each sequence is summed by a DecimalSum alone as well.
TEST(TotalsSums, ExactWhetherASumIsSmallOrOutgrowsItsFixedPoint) {
  const std::vector<std::vector<std::string>> sequences = {
      {"0.1", "0.2", "0.1"},
      {"-0.0084", "0.0084"},
      {"314.16", "1e-018", "-1e-018"},
      {"5", "3e+019", "1"},                    // too large for the fixed point: moved
      {"0.5", "1.5e-019", "0.25"},             // too fine: moved
      {"99999999.99", "0.01", "99999999.99"},  // each below 10^8, the sum above
      {"-99999999.99", "-99999999.99", "-1e+030", "1e+030"},
      {"9e+019", "9e+019", "9e+019"},        // each too large: the fixed point would overflow
      {"2394.4", "1.#INF", "0.0000000001"},  // not a number in the middle
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(::testing::PrintToString(sequence));
    Totals totals(Encoding::kUtf8, "销售员");
    DecimalSum expected;
    std::uint64_t computed = 0;
    for (const std::string& text : sequence) {
      totals.AddRow("林子墨", true, text);
      computed += expected.Add(text) ? 1 : 0;
    }
    const auto line = totals.Row(1);
    EXPECT_EQ(line[1].text, std::to_string(computed));
    EXPECT_EQ(line[3].text, expected.Text());
    EXPECT_EQ(totals.GrandTotal(), expected.Text());
  }
}

// The totals hold as many groups as a sheet has rows for, and names up to a bound; past either
// the run is refused with a message that names the column, rather than taking memory without end.
TEST(TotalsBounds, GroupsAndTheirNamesAreBounded) {
  Totals many(Encoding::kUtf8, "客户");
  std::string name;
  for (std::size_t i = 0; i < kMaxGroups; ++i) {
    name = std::to_string(i);
    many.AddRow(name, true, "1");
  }
  EXPECT_EQ(many.rowCount(), kMaxGroups + 2);
  many.AddRow("0", true, "1");  // an existing group is no new one
  try {
    many.AddRow("one more", true, "1");
    ADD_FAILURE() << "a group past the bound was taken";
  } catch (const LedgerError& error) {
    EXPECT_NE(Wording(error).find("按“客户”汇总的组超过了 1,048,574 个"), std::string::npos)
        << Wording(error);
  }

  Totals long_(Encoding::kUtf8, "客户");
  const std::string megabyte(std::size_t{1} << 20, 'x');
  try {
    for (char c = 'a'; c <= 'z' + 10; ++c) {
      long_.AddRow(std::string(1, c) + megabyte, true, "1");
    }
    ADD_FAILURE() << "names past the bound were taken";
  } catch (const LedgerError& error) {
    EXPECT_NE(Wording(error).find("各组的名称合计超过了 16 MiB"), std::string::npos)
        << Wording(error);
  }
}

}  // namespace
}  // namespace quorvane::ledger
