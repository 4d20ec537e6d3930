#include "ledger/totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  ASSERT_EQ(table.rows.size(), expected.size());
  for (std::size_t line = 0; line < expected.size(); ++line) {
    const auto& cells = table.rows[line].cells;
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
  Totals totals(encoding);
  for (const LedgerRow& row : rows) {
    totals.AddRow(InEncoding(row.name, encoding), row.computed, row.commission);
  }
  EXPECT_EQ(totals.salespeople(), 4u);
  EXPECT_EQ(totals.GrandTotal(), "30000000000000000614.92");
  ExpectTable(
      totals.Table(),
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

// Nothing but the header and 合计 for a ledger without rows; the table is made afresh each time.
TEST_P(TotalsTest, NoRowsGiveAZeroTotal) {
  const Encoding encoding = GetParam();
  Totals totals(encoding);
  EXPECT_EQ(totals.salespeople(), 0u);
  EXPECT_EQ(totals.GrandTotal(), "0");
  const std::vector<ExpectedLine> expected = {
      {{"销售员", false}, {"算出行数", false}, {"带提示行数", false}, {"个提合计", false}},
      {{"合计", false}, {"0", true}, {"0", true}, {"0", true}},
  };
  ExpectTable(totals.Table(), expected, encoding);
  ExpectTable(totals.Table(), expected, encoding);
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, TotalsTest,
                         ::testing::Values(Encoding::kUtf8, Encoding::kGbk),
                         [](const ::testing::TestParamInfo<Encoding>& param) {
                           return param.param == Encoding::kUtf8 ? "Utf8" : "Gbk";
                         });

// Names are told apart by their bytes, never by a hash alone, and keep the order in which they
// first appear however the rows alternate.
TEST(TotalsNames, ManySalespeopleInOrderOfFirstAppearance) {
  Totals totals(Encoding::kUtf8);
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
  EXPECT_EQ(totals.salespeople(), static_cast<std::size_t>(kPeople));
  EXPECT_EQ(totals.GrandTotal(), "60");
  const TotalsTable& table = totals.Table();
  ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(kPeople) + 2);
  for (int person = 0; person < kPeople; ++person) {
    const auto& cells = table.rows[static_cast<std::size_t>(person) + 1].cells;
    EXPECT_EQ(cells[0].text, "销售员" + std::to_string(person));
    EXPECT_EQ(cells[1].text, "3");
    EXPECT_EQ(cells[2].text, person % 7 == 0 ? "3" : "0");
    EXPECT_EQ(cells[3].text, "0.03");
  }
}

}  // namespace
}  // namespace quorvane::ledger
