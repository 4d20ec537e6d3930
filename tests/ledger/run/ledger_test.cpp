#include "ledger/run/run.h"

#include <gtest/gtest.h>

#include "ledger/run/messages.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "calc/commission.h"
#include "ledger/formats/csv/csv_reader.h"
#include "tests/ledger/memory_io.h"
#include "tests/support/cp936.h"
#include "tests/support/table_form.h"

namespace quorvane::ledger {
namespace {

using testing::Cp936;
using testing::MemorySink;
using testing::MemorySource;
using testing::TableForm;

using Cells = std::vector<std::string>;

struct Outcome {
  LedgerSummary summary;
  std::string output;
  std::string totals;
};

Outcome Process(const std::string& input, LedgerOptions options = {}, std::size_t piece = 1 << 20) {
  MemorySource source(input, piece);
  MemorySink sink;
  MemorySink totals;
  Outcome outcome;
  testing::MemoryOutputs outputs(sink, &totals);
  outcome.summary = ProcessLedger(source, outputs, options);
  outcome.output = sink.bytes();
  outcome.totals = totals.bytes();
  return outcome;
}

// The records of a CSV text, each as its cells.
std::vector<Cells> ReadRows(std::string csv, char separator = ',') {
  if (csv.starts_with(kUtf8Bom)) {
    csv.erase(0, kUtf8Bom.size());
  }
  MemorySource source(csv);
  CsvReader reader(source, separator);
  std::vector<Cells> rows;
  CsvRecord record;
  while (reader.Next(record)) {
    Cells row;
    for (const CsvField& field : record.fields) {
      row.emplace_back(field.content);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// A ledger as the run wrote it, its output columns found by their names in the header.
class Written {
 public:
  explicit Written(const std::string& csv, std::size_t headerRow = 1, char separator = ',',
                   Encoding encoding = Encoding::kUtf8)
      : rows_(ReadRows(csv, separator)), header_(headerRow - 1), encoding_(encoding) {}

  std::size_t size() const { return rows_.size(); }
  const Cells& Row(std::size_t spreadsheetRow) const { return rows_.at(spreadsheetRow - 1); }
  // The cell of a data row under the header cell `name` (UTF-8), in UTF-8.
  std::string At(std::size_t spreadsheetRow, const std::string& name) const {
    const Cells& header = rows_.at(header_);
    const std::string inFile = encoding_ == Encoding::kGbk ? Cp936(name) : name;
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header[i] == inFile) {
        const Cells& row = Row(spreadsheetRow);
        const std::string cell = i < row.size() ? row[i] : "";
        return encoding_ == Encoding::kGbk ? ToUtf8(cell, Encoding::kGbk) : cell;
      }
    }
    ADD_FAILURE() << "no column " << name;
    return "";
  }
  std::string Result(std::size_t row) const { return At(row, "个提"); }
  std::string Note(std::size_t row) const { return At(row, "提示"); }

 private:
  std::vector<Cells> rows_;
  std::size_t header_;
  Encoding encoding_;
};

std::string Join(const Cells& cells, char separator = ',') {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    line += (i == 0 ? "" : std::string(1, separator));
    AppendCsvField(line, cells[i], separator);
  }
  return line;
}

LedgerOptions WithoutWorking() {
  LedgerOptions options;
  options.working = false;
  return options;
}

const std::string kH = "平台类型,短信类型,销售类型,客户类型,单价,数量";
const Cells kHeader = {"平台类型", "短信类型", "销售类型", "客户类型", "单价", "数量", "团提"};

// What the window shows for a row: the texts of 编辑框4 and of the message box, both in code
// page 936, worked out by the window's own calculation through the table form, and which edit
// boxes it read ("r1 r2 r3" in its log).
struct WindowOutcome {
  std::string result;
  std::string message;
  std::string log;
};

WindowOutcome InTheWindow(std::string_view selected, const std::string& price,
                          const std::string& quantity, const std::string& team) {
  TableForm form(selected, {{Control::编辑框1, price},
                            {Control::编辑框2, quantity},
                            {Control::编辑框3, team},
                            {Control::编辑框4, ""}});
  OnCalculateClicked(form);
  return {form.Text(Control::编辑框4), form.messages.empty() ? "" : form.messages[0].text,
          form.log};
}

// The radio buttons that a row's four selection cells stand for, as serial numbers.
std::string Selected(const Cells& cells) {
  static const std::map<std::string, char> kSerial = {
      {"正规", '5'},  {"四大", '6'},  {"商超", '7'},   {"行业", '8'},
      {"S1-S3", '1'}, {"S4-S7", '2'}, {"新客户", '3'}, {"老客户", '4'}};
  std::string selected;
  for (std::size_t i = 0; i < 4; ++i) {
    if (const auto serial = kSerial.find(cells[i]); serial != kSerial.end()) {
      selected += serial->second;
    }
  }
  return selected;
}

class EveryRuleAndMessage : public ::testing::TestWithParam<Encoding> {};

// Every combination of selections, each group selected either way or left empty, with a few
// sets of numbers: the ledger writes exactly the result or the message of the window, and a
// row whose rule reads an empty edit box is refused instead of paid as if it held 0.
TEST_P(EveryRuleAndMessage, GiveWhatTheWindowGives) {
  const Encoding encoding = GetParam();
  const auto inFile = [&](const std::string& utf8) {
    return encoding == Encoding::kGbk ? Cp936(utf8) : utf8;
  };
  const std::vector<Cells> numbers = {
      {"10", "100", "50"}, {"0.1", "3", "1"}, {"1e300", "2e8", "-5"}, {"0", "1", ""}};
  std::string ledger = inFile(Join(kHeader)) + "\r\n";
  std::vector<Cells> rows;
  for (const char* platform : {"正规", "四大", ""}) {
    for (const char* message : {"商超", "行业", ""}) {
      for (const char* level : {"S1-S3", "S4-S7", ""}) {
        for (const char* customer : {"新客户", "老客户", ""}) {
          for (const auto& n : numbers) {
            rows.push_back({platform, message, level, customer, n[0], n[1], n[2]});
            ledger += inFile(Join(rows.back())) + "\r\n";
          }
        }
      }
    }
  }
  const Outcome outcome = Process(ledger);
  const Written written(outcome.output, 1, ',', encoding);
  ASSERT_EQ(written.size(), rows.size() + 1);
  std::uint64_t withMessage = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const WindowOutcome window = InTheWindow(Selected(rows[i]), rows[i][4], rows[i][5], rows[i][6]);
    std::string result = window.result;
    std::string note = ToUtf8(window.message, Encoding::kGbk);
    if (window.log.find("r3") != std::string::npos && rows[i][6].empty()) {
      result.clear();
      note = "团提是空的";
    }
    EXPECT_EQ(written.Result(i + 2), result) << Join(rows[i]);
    EXPECT_EQ(written.Note(i + 2), note) << Join(rows[i]);
    withMessage += result.empty() ? 1 : 0;
  }
  EXPECT_EQ(outcome.summary.rowsRead, rows.size());
  EXPECT_EQ(outcome.summary.withMessage, withMessage);
  EXPECT_EQ(outcome.summary.computed, rows.size() - withMessage);
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, EveryRuleAndMessage,
                         ::testing::Values(Encoding::kGbk, Encoding::kUtf8),
                         [](const ::testing::TestParamInfo<Encoding>& encoding) {
                           return encoding.param == Encoding::kGbk ? "Gbk" : "Utf8";
                         });

// One row's 个提 and 提示 in a UTF-8 ledger whose header is kHeader.
std::pair<std::string, std::string> OneRow(const Cells& cells, const Cells& header = kHeader) {
  const Written written(Process(Join(header) + "\n" + Join(cells) + "\n").output);
  return {written.Result(2), written.Note(2)};
}

TEST(LedgerSelectionsTest, LevelsCountAsTheirBandAndUnknownValuesAreNotGuessed) {
  const struct {
    Cells selections;
    std::string band;  // the band the level stands for, or the message of a refused row
  } cases[] = {
      {{"正规", "商超", "S1", "新客户"}, "S1-S3"},
      {{"正规", "商超", "s2", "新客户"}, "S1-S3"},
      {{"正规", "商超", "S3", "老客户"}, "S1-S3"},
      {{"正规", "商超", "S4", "新客户"}, "S4-S7"},
      {{"四大", "", "s5", "老客户"}, "S4-S7"},
      {{"四大", "", "S6", "新客户"}, "S4-S7"},
      {{"四大", "", "S7", "新客户"}, "S4-S7"},
      {{"四大", "", "s4-s7", "新客户"}, "S4-S7"},
      // White space around a value, pasted no-break spaces and Alt+Enter line breaks included.
      {{" 正规\u3000", "\u3000商超 ", "\tS1-S3 ", "新客户\u00A0"}, "S1-S3"},
      {{"正规\r\n", "商超", "S1", "\u00A0新客户"}, "S1-S3"},
      {{"正规", "商超", "S8", "新客户"}, "销售类型无法识别：S8"},
      {{"正规", "商超", "S0", "新客户"}, "销售类型无法识别：S0"},
      {{"正规", "商超", "S1-S7", "新客户"}, "销售类型无法识别：S1-S7"},
      {{"正规", "商超", "Ｓ１", "新客户"}, "销售类型无法识别：Ｓ１"},
      {{"正 规", "商超", "S1", "新客户"}, "平台类型无法识别：正 规"},
      {{"正规", "彩信", "S1", "新客户"}, "短信类型无法识别：彩信"},
      // Refused although 四大 never asks the message type: the cell holds a mistake.
      {{"四大", "彩信", "S1", "新客户"}, "短信类型无法识别：彩信"},
      {{"正规", "商超", "S1", "VIP"}, "客户类型无法识别：VIP"},
      // Every unknown value is named, in the order of the columns.
      {{"其他", "彩信", "S9", "VIP"},
       "平台类型无法识别：其他；短信类型无法识别：彩信；销售类型无法识别：S9；客户类型无法识别："
       "VIP"},
  };
  for (const auto& c : cases) {
    Cells cells = c.selections;
    cells.insert(cells.end(), {"10", "100", "50"});
    const auto [result, message] = OneRow(cells);
    if (c.band.starts_with("S")) {
      const WindowOutcome window = InTheWindow(
          Selected({cells[0].find("四大") != std::string::npos ? "四大" : "正规", "商超", c.band,
                    cells[3].find("老") != std::string::npos ? "老客户" : "新客户"}),
          "10", "100", "50");
      EXPECT_EQ(result, window.result) << Join(c.selections);
      EXPECT_EQ(message, "") << Join(c.selections);
    } else {
      EXPECT_EQ(result, "") << Join(c.selections);
      EXPECT_EQ(message, c.band);
    }
  }
}

// A cell the rule reads is paid on only when it plainly is the number it shows; whatever the
// rule was given, the result is the window's for that number.
TEST(LedgerNumbersTest, ACellIsPaidOnOnlyAsTheNumberItShows) {
  const struct {
    std::string price;
    std::string number;  // what the window is given, or the message of a refused row
  } cases[] = {
      {"10", "10"},
      {" 10 元", "10"},
      {"１０", "10"},
      {"￥10.00", "10.00"},
      {"-￥0.045", "-0.045"},
      {"1,000.50", "1000.50"},
      {"\u00A010\u00A0", "10"},
      {"", "单价是空的"},
      {"  ", "单价是空的"},
      {"1e400", "单价超出范围：1e400"},
      {"\u00AD100", "单价无法识别：\u00AD100"},
      {"1,00", "单价无法识别：1,00"},
      {"10%", "单价无法识别：10%"},
      {std::string(60, '7') + "x", "单价无法识别：" + std::string(50, '7') + "…"},
  };
  for (const auto& c : cases) {
    const auto [result, message] = OneRow({"正规", "商超", "S1", "新客户", c.price, "100", ""});
    if (c.number.find("单价") == std::string::npos) {
      EXPECT_EQ(result, InTheWindow("5713", c.number, "100", "").result) << c.price;
      EXPECT_EQ(message, "") << c.price;
    } else {
      EXPECT_EQ(result, "") << c.price;
      EXPECT_EQ(message, c.number) << c.price;
    }
  }
}

TEST(LedgerNumbersTest, EveryCellTheRuleReadsIsCheckedAndNamedInColumnOrder) {
  // S1-S3 never reads 团提; S4-S7 does, after 单价 and 数量.
  EXPECT_EQ(OneRow({"正规", "商超", "S1", "新客户", "10", "100", "五十"}),
            std::make_pair(std::string("299.16"), std::string()));
  EXPECT_EQ(OneRow({"正规", "商超", "S4", "新客户", "10", "100", "五十"}),
            std::make_pair(std::string(), std::string("团提无法识别：五十")));
  EXPECT_EQ(OneRow({"正规", "商超", "S4", "新客户", "1,0", "", "五十"}),
            std::make_pair(std::string(),
                           std::string("单价无法识别：1,0；数量是空的；团提无法识别：五十")));
  // With an unknown selection the number cells are checked all the same.
  EXPECT_EQ(OneRow({"正规", "商超", "S9", "新客户", "x", "1", "y"}).second,
            "销售类型无法识别：S9；单价无法识别：x");
  EXPECT_EQ(OneRow({"其他", "商超", "S4", "新客户", "1", "1", "y"}).second,
            "平台类型无法识别：其他；团提无法识别：y");
  // A missing selection: the window's message, and no number is read.
  EXPECT_EQ(OneRow({"正规", "", "S4", "新客户", "1,0", "", ""}),
            std::make_pair(std::string(), std::string("短信类型选择错误")));
  // In the order of the file's columns, not the rule's.
  EXPECT_EQ(OneRow({"x", "y", "正规", "商超", "S1", "VIP"},
                   {"数量", "单价", "平台类型", "短信类型", "销售类型", "客户类型"})
                .second,
            "数量无法识别：x；单价无法识别：y；客户类型无法识别：VIP");
}

// A result that is no finite number (it can arise from finite numbers near the limits) is no
// amount to pay: its text is kept, with a message, and the row counts as one with a message.
TEST(LedgerNumbersTest, AResultThatIsNoFiniteNumberIsNoUsableAmount) {
  const Outcome outcome = Process(Join(kHeader) + "\n正规,商超,S1,新客户,1e308,1e10,\n");
  const Written written(outcome.output);
  EXPECT_EQ(written.Result(2), "1.#INF");
  EXPECT_EQ(written.Note(2), "个提超出范围，不是可用的金额");
  EXPECT_EQ(outcome.summary.computed, 0u);
  EXPECT_EQ(outcome.summary.withMessage, 1u);
}

// A file separated by semicolons comes from a decimal-comma locale: "0,035" is no 35 and
// "150.000" is no 150 there, so neither is paid on.
TEST(LedgerNumbersTest, CommasAndPointsInASemicolonSeparatedFileAreRefused) {
  const Outcome outcome = Process(
      "平台类型;短信类型;销售类型;客户类型;单价;数量\n正规;商超;S1;新客户;0,035;1\n"
      "正规;商超;S1;新客户;10;1,000\n正规;商超;S1;新客户;10;150.000\n正规;商超;S1;新客户;10;100\n");
  const Written written(outcome.output, 1, ';');
  EXPECT_EQ(written.Note(2), "单价无法识别：0,035");
  EXPECT_EQ(written.Note(3), "数量无法识别：1,000");
  EXPECT_EQ(written.Note(4), "数量无法识别：150.000");
  EXPECT_EQ(written.Result(5), "299.16");
}

// Rows that are not sales: blank rows and total rows are carried through as they are and not
// counted; rows above the header too.
TEST(LedgerRowsTest, TitleBlankAndTotalRowsAreCarriedThrough) {
  const std::string input =
      "2026年11月 短信销售台账（财务部）,,,,,,\r\n"
      ",,,,,,\r\n"
      "\r\n" +
      Join(kHeader) +
      "\r\n"
      "正规,商超,S1,新客户,10,100,\r\n"
      ",,,,,,\r\n"
      "合计,,,,,\"1,000\",\r\n"
      ",,,,本月小计,1000,\r\n";
  const Outcome outcome = Process(input, WithoutWorking());
  EXPECT_EQ(outcome.output,
            "2026年11月 短信销售台账（财务部）,,,,,,\r\n"
            ",,,,,,\r\n"
            "\r\n" +
                Join(kHeader) +
                ",个提,提示\r\n"
                "正规,商超,S1,新客户,10,100,,299.16,\r\n"
                ",,,,,,\r\n"
                "合计,,,,,\"1,000\",\r\n"
                ",,,,本月小计,1000,\r\n");
  EXPECT_EQ(outcome.summary.headerRow, 4u);
  EXPECT_EQ(outcome.summary.rowsRead, 1u);
  EXPECT_EQ(outcome.summary.withMessage, 0u);
}

TEST(LedgerHeaderTest, IsTheFirstOfTheFirstTwentyRowsToNameEveryColumn) {
  const auto withRowsAbove = [](std::size_t count) {
    std::string input;
    for (std::size_t i = 0; i < count; ++i) {
      input += "说明 " + std::to_string(i) + "\r\n";
    }
    return input + Join(kHeader) + "\r\n正规,商超,S1,新客户,10,100,\r\n";
  };
  EXPECT_EQ(Process(withRowsAbove(19)).summary.headerRow, 20u);
  try {
    Process(withRowsAbove(20));
    ADD_FAILURE() << "a header on row 21 was found";
  } catch (const LedgerError& error) {
    const std::string message = Wording(error);
    EXPECT_NE(message.find("前 20 行里没有表头"), std::string::npos) << message;
    EXPECT_NE(message.find("第一行是“说明 0”"), std::string::npos) << message;
    EXPECT_NE(message.find("逗号、制表符、分号"), std::string::npos) << message;
    EXPECT_NE(message.find("UTF-8、GBK"), std::string::npos) << message;
  }
}

TEST(LedgerHeaderTest, AColumnTheRunReadsOrWritesTwiceIsRefused) {
  for (const auto& [header, named] : std::vector<std::pair<std::string, std::string>>{
           {"平台类型,短信类型,销售类型,客户类型,单价,数量,单价：",
            "“单价”有两列（第 5 列和第 7 列）"},
           {"个提,平台类型,短信类型,销售类型,客户类型,单价,数量,个提", "“个提”有两列"}}) {
    try {
      Process(header + "\n正规,商超,S1,新客户,10,100,1,1\n");
      ADD_FAILURE() << header;
    } catch (const LedgerError& error) {
      EXPECT_NE(Wording(error).find(named), std::string::npos) << Wording(error);
    }
  }
}

TEST(LedgerEncodingTest, IsTheOneInWhichTheHeaderNamesTheColumns) {
  const std::string header = Join(kHeader) + "\r\n";
  const std::string row = "正规,商超,S1,新客户,10,100,\r\n";
  // A stray Latin-1 byte in a note of a UTF-8 ledger: carried through, the row paid on.
  const std::string latin1 = header.substr(0, header.size() - 2) + ",备注\r\n" +
                             row.substr(0, row.size() - 2) + ",caf\xE9\r\n" +
                             "正规,商超,S1,新客户,1\xE9,100,,\r\n";
  const Outcome outcome = Process(latin1);
  const Written written(outcome.output);
  EXPECT_EQ(written.Row(2).at(7), "caf\xE9");
  EXPECT_EQ(written.Result(2), "299.16");
  // The same byte in a cell the rule reads refuses only that row, naming the cell as it is.
  EXPECT_EQ(written.Note(3), "单价无法识别：1\xE9");
  EXPECT_EQ(DescriptionText(outcome.summary.table), "CSV 文件，UTF-8，逗号分隔");

  // GBK, told by its header; and a chosen encoding that does not name the columns.
  const std::string gbk = Cp936(header + row);
  EXPECT_EQ(Written(Process(gbk).output, 1, ',', Encoding::kGbk).Result(2), "299.16");
  LedgerOptions chosen;
  chosen.table.encoding = Encoding::kGbk;
  EXPECT_THROW(Process(header + row, chosen), LedgerError);
  EXPECT_EQ(Process(gbk, chosen).summary.computed, 1u);
}

// Files as spreadsheets save them: each is read, and written back in its own form.
TEST(LedgerFormsTest, SeparatorsLineBreaksAndUtf16AreWrittenBackAsTheyCame) {
  const std::string tab =
      "平台类型\t短信类型\t销售类型\t客户类型\t单价\t数量\r\n"
      "正规\t商超\tS1\t新客户\t10\t\"1,000\"\r\n";
  EXPECT_EQ(Process(tab, WithoutWorking()).output,
            "平台类型\t短信类型\t销售类型\t客户类型\t单价\t数量\t个提\t提示\r\n"
            "正规\t商超\tS1\t新客户\t10\t\"1,000\"\t2991.6\t\r\n");
  // Older spreadsheets end each record in a lone CR; a lone CR among CRLFs ends its record too.
  EXPECT_EQ(Process("平台类型,短信类型,销售类型,客户类型,单价,数量\r正规,商超,S1,新客户,10,100\r",
                    WithoutWorking())
                .output,
            "平台类型,短信类型,销售类型,客户类型,单价,数量,个提,提示\r"
            "正规,商超,S1,新客户,10,100,299.16,\r");
  EXPECT_EQ(Process("平台类型,短信类型,销售类型,客户类型,单价,数量\r\n正规,商超,S1,新客户,10,100\r"
                    "正规,商超,S1,新客户,1,1\r\n",
                    WithoutWorking())
                .summary.computed,
            2u);

  // UTF-16 "Unicode text", both byte orders, with a character beyond the BMP in a note and a
  // surrogate without its pair: back byte for byte, with the new cells.
  const std::u16string text =
      u"平台类型\t短信类型\t销售类型\t客户类型\t单价\t数量\t备注\r\n"
      u"正规\t商超\tS1\t新客户\t10\t100\t😀\xD800x\r\n";
  const std::u16string expected =
      u"平台类型\t短信类型\t销售类型\t客户类型\t单价\t数量\t备注\t个提\t提示\r\n"
      u"正规\t商超\tS1\t新客户\t10\t100\t😀\xD800x\t299.16\t\r\n";
  for (const bool littleEndian : {true, false}) {
    const auto bytes = [&](const std::u16string& units) {
      std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
      for (const char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        out += littleEndian ? std::string{low, high} : std::string{high, low};
      }
      return out;
    };
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      const Outcome outcome = Process(bytes(text), WithoutWorking(), piece);
      EXPECT_EQ(outcome.output, bytes(expected)) << littleEndian << " " << piece;
      EXPECT_EQ(DescriptionText(outcome.summary.table), "CSV 文件，UTF-16，制表符分隔");
    }
  }
}

// 明细: the working of the run that gave the 个提, for every computed row (even one whose result
// is no usable amount), and nothing where cells were refused or a selection was missing.
TEST(LedgerWorkingTest, EveryComputedRowShowsItsWorking) {
  const Outcome outcome = Process(Join(kHeader) +
                                  "\n正规,商超,S4,新客户,10,100,50\n四大,,S1,老客户,0.06,200000,\n"
                                  "正规,商超,S1,新客户,1e308,1e10,\n正规,商超,S1,新客户,x,1,\n"
                                  "正规,,S1,新客户,10,100,\n");
  const Written written(outcome.output);
  EXPECT_EQ(written.At(2, "明细"),
            "正规·商超·S4-S7·新客户：(10 - 0.028) × 100 × 0.3 = 299.16；50 × 0.3 = 15；"
            "299.16 + 15 = 314.16");
  EXPECT_EQ(written.At(3, "明细"), "四大·S1-S3·老客户：(0.06 - 0.045) × 200000 × 0.2 = 600");
  EXPECT_EQ(written.At(4, "明细"),
            "正规·商超·S1-S3·新客户：(1e+308 - 0.028) × 10000000000 × 0.3 = "
            "1.#INF");
  EXPECT_EQ(written.At(5, "明细"), "");
  EXPECT_EQ(written.At(6, "明细"), "");
  // In a GBK ledger, in GBK.
  const Outcome gbk = Process(Cp936(Join(kHeader) + "\n正规,商超,S4,新客户,10,100,50\n"));
  EXPECT_EQ(Written(gbk.output, 1, ',', Encoding::kGbk).At(2, "明细"), written.At(2, "明细"));
}

// Each salesperson's rows, counted and summed exactly from the 个提 texts, in the order the
// salespeople first appear; the totals file has the ledger's own form.
TEST(LedgerTotalsTest, EachSalespersonsRowsAreCountedAndSummedExactly) {
  const std::string input =
      "\xEF\xBB\xBF标题\t\t\t\t\t\t\t\r\n"
      "销售员\t平台类型\t短信类型\t销售类型\t客户类型\t单价\t数量\t团提\r\n"
      "林子墨\t正规\t商超\tS1\t新客户\t0.1\t1\t\r\n"         // 0.0216
      " 周晓岚\u3000\t正规\t商超\tS1\t新客户\t0.1\t2\t\r\n"  // 0.0432, a name trimmed
      "林子墨\t正规\t商超\tS1\t新客户\t0.3\t1\t\r\n"         // 0.0816
      "林子墨\t正规\t商超\tS9\t新客户\t1\t1\t\r\n"           // refused
      "\t正规\t商超\tS1\t新客户\t10\t100\t\r\n"              // no name
      "周晓岚\t正规\t商超\tS1\t新客户\t1e308\t1e10\t\r\n"    // no usable amount
      "小计\t正规\t商超\tS1\t新客户\t1\t1\t\r\n"             // a sale, but 小计 is no salesperson
      "合计\t\t\t\t\t\t\t\r\n";                              // a total row
  const Outcome outcome = Process(input);
  EXPECT_EQ(outcome.totals,
            "\xEF\xBB\xBF销售员\t算出行数\t带提示行数\t个提合计\r\n"
            "林子墨\t2\t1\t0.1032\r\n"
            "周晓岚\t1\t1\t0.0432\r\n"
            "（无）\t2\t0\t299.4516\r\n"
            "合计\t5\t2\t299.598\r\n");
  EXPECT_TRUE(outcome.summary.grouped);
  EXPECT_TRUE(outcome.summary.totalsWritten);
  EXPECT_EQ(outcome.summary.groups, 2u);
  EXPECT_EQ(outcome.summary.grandTotal, "299.598");

  // Grouped by another column when asked; a column asked for and missing is refused.
  LedgerOptions byCustomer;
  byCustomer.groupBy = "客户";
  const Outcome byColumn =
      Process("客户," + kH + "\n青禾,正规,商超,S1,新客户,10,100\n", byCustomer);
  EXPECT_EQ(byColumn.totals.substr(0, byColumn.totals.find('\n')),
            "客户,算出行数,带提示行数,个提合计");
  EXPECT_NE(byColumn.totals.find("青禾,1,0,299.16"), std::string::npos) << byColumn.totals;
  EXPECT_THROW(Process(kH + "\n正规,商超,S1,新客户,10,100\n", byCustomer), LedgerError);
  // Without a salesperson column, no totals.
  const Outcome none = Process(kH + "\n正规,商超,S1,新客户,10,100\n");
  EXPECT_FALSE(none.summary.grouped);
  EXPECT_EQ(none.totals, "");
}

struct FileCase {
  const char* name;
  std::string input;
  std::string output;
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class LedgerFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(LedgerFiles, KeepEveryRecordAsItWasAndAddTheResults) {
  const FileCase& c = GetParam();
  for (const std::size_t piece : {1, 7, 1 << 20}) {
    EXPECT_EQ(Process(c.input, WithoutWorking(), piece).output, c.output) << "piece " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spreadsheets, LedgerFiles,
    ::testing::Values(
        FileCase{"ByteOrderMarkAndCrLf", "\xEF\xBB\xBF" + kH + "\r\n正规,商超,S1,新客户,10,100\r\n",
                 "\xEF\xBB\xBF" + kH + ",个提,提示\r\n正规,商超,S1,新客户,10,100,299.16,\r\n"},
        FileCase{"EachRecordKeepsItsLineBreak",
                 kH + "\n正规,商超,S1,新客户,10,100\r\n正规,商超,S1,新客户,1,1",
                 kH + ",个提,提示\n正规,商超,S1,新客户,10,100,299.16,\r\n"
                      "正规,商超,S1,新客户,1,1,0.2916,"},
        FileCase{"OtherColumnsAnyOrderAndQuotesAsWritten",
                 "日期,单价,\"备注\",数量,客户类型,销售类型,短信类型,平台类型\r\n"
                 "2026-11-02,10,\"多行\r\n\"\"备注\"\"\",100,新客户,S1,商超,正规\r\n",
                 "日期,单价,\"备注\",数量,客户类型,销售类型,短信类型,平台类型,个提,提示\r\n"
                 "2026-11-02,10,\"多行\r\n\"\"备注\"\"\",100,新客户,S1,商超,正规,299.16,\r\n"},
        FileCase{"BlankRowsAreCarriedThrough",
                 kH + "\r\n\r\n,,,,,\r\n正规,商超,S1,新客户,10,100\r\n,,\r\n",
                 kH + ",个提,提示\r\n\r\n,,,,,\r\n正规,商超,S1,新客户,10,100,299.16,\r\n,,\r\n"},
        FileCase{
            "RaggedRows",
            kH + ",备注\r\n正规,商超,S1,新客户,10\r\n正规,商超,S1,新客户,10,100,注,多1,多2\r\n",
            kH + ",备注,个提,提示\r\n正规,商超,S1,新客户,10,,,,数量是空的\r\n"
                 "正规,商超,S1,新客户,10,100,注,299.16,,多1,多2\r\n"},
        FileCase{"HeaderCopiedFromTheWindowsLabels",
                 " 平台类型 ,短信类型,销售类型,客户类型,单价：,数量: ,\u3000团提：\r\n"
                 "正规,商超,S4,新客户,10,100,50\r\n",
                 " 平台类型 ,短信类型,销售类型,客户类型,单价：,数量: ,\u3000团提：,个提,提示\r\n"
                 "正规,商超,S4,新客户,10,100,50,314.16,\r\n"},
        FileCase{"NoTeamCommissionColumnIsMissingData", kH + "\r\n正规,商超,S4,新客户,10,100\r\n",
                 kH + ",个提,提示\r\n正规,商超,S4,新客户,10,100,,团提是空的\r\n"},
        FileCase{"AnEarlierOutputIsFilledInPlace",
                 "个提," + kH +
                     ",提示\r\n旧,正规,商超,S1,新客户,10,100,旧提示\r\n"
                     "299.16,正规,,S1,新客户,10,100,\r\n",
                 "个提," + kH +
                     ",提示\r\n299.16,正规,商超,S1,新客户,10,100,\r\n"
                     ",正规,,S1,新客户,10,100,短信类型选择错误\r\n"},
        FileCase{"AnEarlierWorkingIsEmptiedWhenItIsNotWritten",
                 kH + ",个提,提示,明细\r\n正规,商超,S1,新客户,10,100,1,2,旧\r\n",
                 kH + ",个提,提示,明细\r\n正规,商超,S1,新客户,10,100,299.16,,\r\n"},
        FileCase{"MessagesThatNeedQuotes", kH + "\r\n正规,商超,S1,新客户,\"12,34.5\",\"1\"\"\"\r\n",
                 kH + ",个提,提示\r\n正规,商超,S1,新客户,\"12,34.5\",\"1\"\"\",,"
                      "\"单价无法识别：12,34.5；数量无法识别：1\"\"\"\r\n"}),
    [](const ::testing::TestParamInfo<FileCase>& c) { return std::string(c.param.name); });

TEST(LedgerFilesTest, ARunOverItsOwnOutputChangesNothing) {
  const std::string input = "\xEF\xBB\xBF" + kH + ",团提\r\n正规,商超,S1,新客户,10,100,\r\n" +
                            "四大,,S9,新客户,1,1,1\r\n四大,,S5,老客户,1,1,1\r\n";
  const std::string once = Process(input).output;
  EXPECT_EQ(Process(once).output, once);
  EXPECT_EQ(Process(Cp936(once.substr(3))).output, Cp936(once.substr(3)));
}

TEST(LedgerFilesTest, TheSummaryCountsDataRowsAndNamesSpreadsheetRows) {
  std::string input = kH + "\r\n正规,商超,S1,新客户,\"1\r\n0\",1\r\n\r\n";  // rows 2 and 3
  for (int i = 0; i < 15; ++i) {
    input += "四大,,S1,,1,1\r\n";  // rows 4 to 18
  }
  input += "四大,,S1,新客户,1,1\r\n";
  const LedgerSummary summary = Process(input).summary;
  EXPECT_EQ(summary.rowsRead, 17u);
  EXPECT_EQ(summary.computed, 1u);
  EXPECT_EQ(summary.withMessage, 16u);
  EXPECT_EQ(summary.firstMessageRows,
            (std::vector<std::uint64_t>{2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// Whatever the bytes, a run ends with a LedgerError or writes every record back.
TEST(LedgerFilesTest, AnyBytesGiveAMessageOrAWholeOutput) {
  const std::string header = kH + "\r\n";
  const std::string row = "正规,商超,S1,新客户,10,100\r\n";
  const struct {
    const char* name;
    std::string input;
    std::size_t records;  // written back, 0 when the run must fail
  } cases[] = {
      {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\xFE", 17), 0},
      {"nul bytes in cells",
       header + "正规,商超,S1,新客户,1" + std::string(1, '\0') + ",1\r\n" + row, 3},
      {"a 10 MB cell",
       header + "正规,商超,S1,新客户,10,100,\"" + std::string(10'000'000, 'x') + "\"\r\n" + row, 3},
      {"sixty thousand commas", header + std::string(60'000, ',') + "\r\n" + row, 3},
      {"a million commas", header + std::string(1'000'000, ',') + "\r\n" + row, 0},
      {"a million commas as the header", std::string(1'000'000, ',') + "\r\n" + row, 0},
      {"invalid utf-8 after the header",
       "\xEF\xBB\xBF" + header + row + "正规,商超,S1,新客户,\xFF\xFE,1\r\n", 3},
      {"a lone gbk lead byte at the end", Cp936(header + "正规,商超,S1,新客户,10,100") + "\xB5", 2},
      {"utf-16 of odd length", std::string("\xFF\xFE\x41\x00\x42", 5), 0},
  };
  for (const auto& c : cases) {
    MemorySource source(c.input);
    MemorySink sink;
    try {
      testing::MemoryOutputs outputs(sink);
      ProcessLedger(source, outputs, {});
      EXPECT_EQ(ReadRows(sink.bytes()).size(), c.records) << c.name;
    } catch (const LedgerError& error) {
      EXPECT_EQ(c.records, 0u) << c.name << ": " << Wording(error);
    }
  }
}

TEST(LedgerFilesTest, FilesThatCannotBeReadAsALedgerSayWhy) {
  std::string controls;
  for (int i = 0; i < 30; ++i) {
    controls += "\x1B[2J" + std::string(100, 'c') + std::to_string(i) + ",";
  }
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"", "前 20 行里没有表头"},
      {"日期,单价,数量\r\n", "最接近的一行缺少平台类型、短信类型、销售类型、客户类型"},
      {Cp936("日期,平台类型\r\n"), "第一行是“日期,平台类型”"},
      {controls + "\r\n", "第一行是“?[2J" + std::string(56, 'c') + "…”"},
      {kH + "\r\n正规,商超,S1,新客户,10,100\r\n\r\n正规,\"商超,S1\r\n",
       "第 4 行的一个字段以引号开始"},
      {kH + "\r\n" + std::string(kMaxRecordSize, 'x'), "第 2 行长于 64 MiB"},
      {kH + "\r\n" + std::string(kMaxFields, ','), "第 2 行有 65536 个以上的字段"},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(512, '\0'), "另存为 .xlsx"},
  };
  for (const auto& c : cases) {
    MemorySource source(c.input);
    MemorySink sink;
    try {
      testing::MemoryOutputs outputs(sink);
      ProcessLedger(source, outputs, {});
      ADD_FAILURE() << "no error for " << c.input.substr(0, 60);
    } catch (const LedgerError& error) {
      const std::string message = Wording(error);
      EXPECT_NE(message.find(c.message), std::string::npos) << message.substr(0, 400);
      EXPECT_EQ(message.find('\x1B'), std::string::npos);
      EXPECT_LT(message.size(), 2000u);
    }
  }
}

}  // namespace
}  // namespace quorvane::ledger
