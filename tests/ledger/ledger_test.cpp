/*
 * Tests ProcessLedger end to end on CSV held in memory. Each data row's 个提 and 提示 are compared
 * with what the window's own calculation, OnCalculateClicked on a TableForm, shows for the same
 * selections and numbers, in both GBK and UTF-8 files. Further tests fix which selection and
 * number cells are recognised, and that every record is written back as it was with only the
 * result columns added, whatever the read size. They also cover how the encoding is chosen, what
 * the summary counts, and which inputs end in a LedgerError.
 */
#include "ledger/ledger.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "calc/commission.h"
#include "tests/ledger/memory_io.h"
#include "tests/support/cp936.h"
#include "tests/support/table_form.h"

namespace quorvane::ledger {
namespace {

using testing::Cp936;
using testing::MemorySink;
using testing::MemorySource;
using testing::TableForm;

using Rows = std::vector<std::vector<std::string>>;

struct Outcome {
  LedgerSummary summary;
  std::string output;
};

// The input reaches ProcessLedger through a MemorySource built with `piece`. LedgerFiles passes 1,
// 7 and 1 << 20, so outputs cannot depend on where reads split the bytes.
Outcome Process(const std::string& input, LedgerOptions options = {}, std::size_t piece = 1 << 20) {
  MemorySource source(input, piece);
  MemorySink sink;
  Outcome outcome;
  outcome.summary = ProcessLedger(source, sink, options);
  outcome.output = sink.bytes();
  return outcome;
}

// Reads CSV back into cell texts, skipping a leading UTF-8 byte order mark when there is one, so
// outputs can be compared cell by cell.
Rows ReadRows(const std::string& csv) {
  MemorySource source(csv);
  CsvReader reader(source);
  if (reader.Peek(3) == kUtf8Bom) {
    reader.Skip(3);
  }
  Rows rows;
  CsvRecord record;
  while (reader.Next(record)) {
    std::vector<std::string> row;
    for (const CsvField& field : record.fields) {
      row.emplace_back(field.content);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Each cell goes through AppendCsvField, so seven empty cells give six commas, the blank row that
// GiveWhatTheWindowGives leaves out.
std::string Join(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    line += (i == 0 ? "" : ",");
    AppendCsvField(line, cells[i]);
  }
  return line;
}

// The seven columns the rule reads. The ledger appends 个提 and 提示 after them, so each written row
// has nine cells.
const std::vector<std::string> kHeader = {"平台类型", "短信类型", "销售类型", "客户类型",
                                          "单价",     "数量",     "团提"};

// What the window shows for a row: the texts of 编辑框4 and of the message box, both in code
// page 936, worked out by the window's own calculation through the table form.
struct WindowOutcome {
  std::string result;
  std::string message;
};

// 编辑框1 to 3 get price, quantity and 团提, and 编辑框4 starts empty. The result is 编辑框4's text after the
// click, and the message is the first message box's text, or empty when none was shown.
WindowOutcome InTheWindow(std::string_view selected, const std::string& price,
                          const std::string& quantity, const std::string& team) {
  TableForm form(selected, {{Control::编辑框1, price},
                            {Control::编辑框2, quantity},
                            {Control::编辑框3, team},
                            {Control::编辑框4, ""}});
  OnCalculateClicked(form);
  return {form.Text(Control::编辑框4), form.messages.empty() ? "" : form.messages[0].text};
}

// The radio buttons that a row's four selection cells stand for, as serial numbers.
std::string Selected(const std::vector<std::string>& cells) {
  // An empty or unknown cell adds no serial, so the window sees that group unselected; 正规, 商超,
  // S1-S3 and 新客户 give "5713".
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
// sets of numbers: the ledger writes exactly the result or the message of the window.
TEST_P(EveryRuleAndMessage, GiveWhatTheWindowGives) {
  const Encoding encoding = GetParam();
  // The GBK run writes the same UTF-8 text converted to code page 936.
  const auto inFile = [&](const std::string& utf8) {
    return encoding == Encoding::kGbk ? Cp936(utf8) : utf8;
  };
  // Each set is price, quantity and 团提, including empty cells and values beyond double's range
  // such as 1e400.
  const std::vector<std::vector<std::string>> numbers = {{"10", "100", "50"},
                                                         {"0.1", "3", ""},
                                                         {"1e400", "0", "7"},
                                                         {"", "", ""},
                                                         {"1e300", "2e8", "-1e400"}};
  std::string ledger = inFile(Join(kHeader)) + "\r\n";
  std::vector<std::vector<std::string>> rows;
  for (const char* platform : {"正规", "四大", ""}) {
    for (const char* message : {"商超", "行业", ""}) {
      for (const char* level : {"S1-S3", "S4-S7", ""}) {
        for (const char* customer : {"新客户", "老客户", ""}) {
          for (const auto& n : numbers) {
            // Of the 81 selection combinations times five number sets, only the all-empty row is
            // dropped, which leaves 404 rows.
            if (Join({platform, message, level, customer, n[0], n[1], n[2]}) == ",,,,,,") {
              continue;  // a blank row, which is not a sale
            }
            rows.push_back({platform, message, level, customer, n[0], n[1], n[2]});
            ledger += inFile(Join(rows.back())) + "\r\n";
          }
        }
      }
    }
  }
  const Outcome outcome = Process(ledger);
  EXPECT_EQ(outcome.summary.encoding, encoding);
  const Rows written = ReadRows(outcome.output);
  // The header plus one written record per row; the header gains 提示 as its last cell.
  ASSERT_EQ(written.size(), rows.size() + 1);
  EXPECT_EQ(written[0].back(), inFile("提示"));
  std::uint64_t withMessage = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const WindowOutcome window = InTheWindow(Selected(rows[i]), rows[i][4], rows[i][5], rows[i][6]);
    const std::vector<std::string>& row = written[i + 1];
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[7], window.result) << Join(rows[i]);
    // Messages are the window's code page 936 texts, in the file's encoding.
    EXPECT_EQ(encoding == Encoding::kGbk ? row[8] : Cp936(row[8]), window.message) << Join(rows[i]);
    // A row counts as having a message when the window gives no result, and the summary's counts
    // must agree with that.
    withMessage += window.result.empty() ? 1 : 0;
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

// One row's 个提 and 提示 in a UTF-8 ledger.
std::pair<std::string, std::string> OneRow(const std::vector<std::string>& cells) {
  // A UTF-8 ledger without a byte order mark and with LF line ends. It returns written cells 7 and
  // 8, which are 个提 and 提示.
  const Rows written = ReadRows(Process(Join(kHeader) + "\n" + Join(cells) + "\n").output);
  return {written.at(1).at(7), written.at(1).at(8)};
}

// Levels S1 to S7 in either case, or a band name, stand for their band, and spaces, tabs and
// U+3000 around any selection are ignored. Anything else, such as S0, S8, S1-S7, full-width
// letters or a space inside a word, is refused with a message naming the column and the cell.
TEST(LedgerSelectionsTest, LevelsCountAsTheirBandAndUnknownValuesAreNotGuessed) {
  const struct {
    std::vector<std::string> selections;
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
      {{" 正规\u3000", "\u3000商超 ", "\tS1-S3 ", " 新客户"}, "S1-S3"},
      {{"正规", "商超", "S8", "新客户"}, "销售类型无法识别：S8"},
      {{"正规", "商超", "S0", "新客户"}, "销售类型无法识别：S0"},
      {{"正规", "商超", "S1-S7", "新客户"}, "销售类型无法识别：S1-S7"},
      {{"正规", "商超", "Ｓ１", "新客户"}, "销售类型无法识别：Ｓ１"},
      {{"正 规", "商超", "S1", "新客户"}, "平台类型无法识别：正 规"},
      {{"正规", "彩信", "S1", "新客户"}, "短信类型无法识别：彩信"},
      // Refused although 四大 never asks the message type: the cell holds a mistake.
      {{"四大", "彩信", "S1", "新客户"}, "短信类型无法识别：彩信"},
      {{"正规", "商超", "S1", "VIP"}, "客户类型无法识别：VIP"},
      // The first unknown value in the order the window asks is the one named.
      {{"其他", "彩信", "S9", "VIP"}, "平台类型无法识别：其他"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> cells = c.selections;
    cells.insert(cells.end(), {"10", "100", "50"});
    const auto [result, message] = OneRow(cells);
    // An accepted row must give the window's result for its band. The platform and customer cells
    // are reduced to the window's names, and 商超 is passed even where the cell is empty, since 四大
    // does not ask for it.
    if (c.band.starts_with("S")) {
      const WindowOutcome window =
          InTheWindow(Selected({cells[0] == "四大" ? "四大" : "正规", "商超", c.band,
                                cells[3].find("老") != std::string::npos ? "老客户" : "新客户"}),
                      "10", "100", "50");
      EXPECT_EQ(result, window.result) << Join(c.selections);
      EXPECT_EQ(message, "");
    } else {
      EXPECT_EQ(result, "") << Join(c.selections);
      EXPECT_EQ(message, c.band);
    }
  }
}

// Surrounding spaces and line breaks, a trailing 元, full-width digits, empty cells, exponents and
// a leading or trailing point are accepted. Thousands separators, inner spaces, hex, a second
// point, a lone sign or point, or other text are refused.
TEST(LedgerNumbersTest, ACellTheRuleReadsMustBeWhollyANumber) {
  const struct {
    std::string price;
    bool accepted;
  } cases[] = {
      {"10", true},     {" 10 ", true},       {"10元", true},    {"10 元 ", true},
      {"１０", true},   {"\u300010.5", true}, {"", true},        {"  ", true},
      {"1e400", true},  {"+.5", true},        {"10元元", false}, {"1,234.50", false},
      {"10abc", false}, {"元", false},        {"-", false},      {"1e", false},
      {"0x1A", false},  {"12.5.3", false},    {"10 000", false}, {"10.", true},
      {".5", true},     {".", false},         {"1.2.3", false},  {"..5", false},
      {"10\n", true},   {"10 \r", true},
  };
  for (const auto& c : cases) {
    const auto [result, message] = OneRow({"正规", "商超", "S1", "新客户", c.price, "100", ""});
    if (c.accepted) {
      // An accepted cell must give the window's own result for the same text in code page 936 with
      // selections 5713. 团提 is left empty, which S1 never reads.
      EXPECT_EQ(result, InTheWindow("5713", Cp936(c.price), "100", "").result) << c.price;
      EXPECT_EQ(message, "") << c.price;
    } else {
      EXPECT_EQ(result, "") << c.price;
      EXPECT_EQ(message, "单价无法识别：" + c.price);
    }
  }
}

TEST(LedgerNumbersTest, ACellThatIsNotUtf8InAUtf8LedgerIsRefusedAsWritten) {
  // Bytes that are not whole UTF-8. The byte order mark makes the ledger UTF-8, and the cell comes
  // back unchanged both in its column and inside the message.
  const std::string cell = "1\xE5\x8D";
  const Rows written = ReadRows(Process("\xEF\xBB\xBF" + Join(kHeader) + "\n" +
                                        Join({"正规", "商超", "S1", "新客户", cell, "1", ""}))
                                    .output);
  EXPECT_EQ(written.at(1).at(4), cell);
  EXPECT_EQ(written.at(1).at(7), "");
  EXPECT_EQ(written.at(1).at(8), "单价无法识别：" + cell);
}

TEST(LedgerNumbersTest, OnlyTheCellsTheRuleReadsAreChecked) {
  // S1-S3 never reads 团提; S4-S7 does, after 单价 and 数量.
  EXPECT_EQ(OneRow({"正规", "商超", "S1", "新客户", "10", "100", "五十"}),
            std::make_pair(std::string("299.16"), std::string()));
  EXPECT_EQ(OneRow({"正规", "商超", "S4", "新客户", "10", "100", "五十"}),
            std::make_pair(std::string(), std::string("团提无法识别：五十")));
  // The price is read first, so it is the cell named although the quantity is wrong too.
  EXPECT_EQ(OneRow({"正规", "商超", "S4", "新客户", "1,0", "1 00", "五十"}),
            std::make_pair(std::string(), std::string("单价无法识别：1,0")));
  // A missing selection is reported before any number is read.
  EXPECT_EQ(OneRow({"正规", "", "S4", "新客户", "1,0", "", ""}),
            std::make_pair(std::string(), std::string("短信类型选择错误")));
}

struct FileCase {
  const char* name;
  std::string input;
  std::string output;
};

// GoogleTest prints a parameter through this, so a failing case shows its name rather than its
// bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class LedgerFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(LedgerFiles, KeepEveryRecordAsItWasAndAddTheResults) {
  const FileCase& c = GetParam();
  for (const std::size_t piece : {1, 7, 1 << 20}) {
    EXPECT_EQ(Process(c.input, {}, piece).output, c.output) << "piece " << piece;
  }
}

// There is no 团提 column here: data rows have six cells, so 个提 lands in cell 6.
const std::string kH = "平台类型,短信类型,销售类型,客户类型,单价,数量";

// Cases: a byte order mark and CRLF stay, and each record keeps its own line break, with a last
// record that had none getting none. Columns are found by name in any order, and quoted cells go
// back as written. Blank rows pass through with no results. A short row is padded to the header's
// width, and a long one keeps its extra cells after 个提 and 提示. Header names may carry spaces and
// colons. Existing 个提 and 提示 columns are filled in place, and a message with a comma is quoted.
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
            kH + ",备注,个提,提示\r\n正规,商超,S1,新客户,10,,,0,\r\n"
                 "正规,商超,S1,新客户,10,100,注,299.16,,多1,多2\r\n"},
        FileCase{"HeaderCopiedFromTheWindowsLabels",
                 " 平台类型 ,短信类型,销售类型,客户类型,单价：,数量: ,\u3000团提：\r\n"
                 "正规,商超,S4,新客户,10,100,50\r\n",
                 " 平台类型 ,短信类型,销售类型,客户类型,单价：,数量: ,\u3000团提：,个提,提示\r\n"
                 "正规,商超,S4,新客户,10,100,50,314.16,\r\n"},
        FileCase{"NoTeamCommissionColumnReadsAsEmpty", kH + "\r\n正规,商超,S4,新客户,10,100\r\n",
                 kH + ",个提,提示\r\n正规,商超,S4,新客户,10,100,299.16,\r\n"},
        FileCase{"AnEarlierOutputIsFilledInPlace",
                 "个提," + kH +
                     ",提示\r\n旧,正规,商超,S1,新客户,10,100,旧提示\r\n"
                     "299.16,正规,,S1,新客户,10,100,\r\n",
                 "个提," + kH +
                     ",提示\r\n299.16,正规,商超,S1,新客户,10,100,\r\n"
                     ",正规,,S1,新客户,10,100,短信类型选择错误\r\n"},
        FileCase{"MessagesThatNeedQuotes",
                 kH + "\r\n正规,商超,S1,新客户,\"1,234.50\",\"1\"\"\"\r\n",
                 kH + ",个提,提示\r\n正规,商超,S1,新客户,\"1,234.50\",\"1\"\"\",,"
                      "\"单价无法识别：1,234.50\"\r\n"}),
    [](const ::testing::TestParamInfo<FileCase>& c) { return std::string(c.param.name); });

// A second run over the output must reproduce it exactly, whether in UTF-8 or converted to GBK
// without the byte order mark, including the refused S9 row's message.
TEST(LedgerFilesTest, ARunOverItsOwnOutputChangesNothing) {
  const std::string input = "\xEF\xBB\xBF" + kH + ",团提\r\n正规,商超,S1,新客户,10,100,\r\n" +
                            "四大,,S9,新客户,1,1,1\r\n四大,,S5,老客户,1,1,1\r\n";
  const std::string once = Process(input).output;
  EXPECT_EQ(Process(once).output, once);
  EXPECT_EQ(Process(Cp936(once.substr(3))).output, Cp936(once.substr(3)));
}

TEST(LedgerFilesTest, TheSummaryCountsDataRowsAndNamesSpreadsheetRows) {
  // The quoted cell spans two lines but is spreadsheet row 2. The empty line after it is row 3 and
  // is not counted as read.
  std::string input = kH + "\r\n正规,商超,S1,新客户,\"1\r\n0\",1\r\n\r\n";  // rows 2 and 3
  for (int i = 0; i < 15; ++i) {
    input += "四大,,S1,,1,1\r\n";  // rows 4 to 18
  }
  input += "四大,,S1,新客户,1,1\r\n";
  const LedgerSummary summary = Process(input).summary;
  // 17 rows: the multi-line row, whose price is not a number, and the 15 rows lacking 客户类型 have
  // messages, and only the last row computes. firstMessageRows names just the first ten of those
  // sixteen.
  EXPECT_EQ(summary.rowsRead, 17u);
  EXPECT_EQ(summary.computed, 1u);
  EXPECT_EQ(summary.withMessage, 16u);
  EXPECT_EQ(summary.firstMessageRows,
            (std::vector<std::uint64_t>{2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(LedgerFilesTest, TheEncodingIsDecidedFromTheStartOfTheFile) {
  const std::string gbkRow = Cp936("正规,商超,S1,新客户,１０元,100\r\n");
  // Plain ASCII for the first 64 KiB: a UTF-8 sample, whatever comes later.
  const std::string padding(70'000, 'x');
  // A UTF-8 file whose 单 begins on the sample's last byte.
  std::string cutAtTheSample = kH + ",备注\r\n正规,商超,S1,新客户,10,100,";
  // The header and row are padded with x so that 单 starts at byte kEncodingSampleSize - 1 and its
  // other bytes fall after the sample.
  cutAtTheSample += std::string(kEncodingSampleSize - 1 - cutAtTheSample.size(), 'x') + "单价\r\n";
  const struct {
    const char* name;
    std::string input;
    std::optional<Encoding> option;
    Encoding expected;
  } cases[] = {
      {"gbk", Cp936(kH) + "\r\n" + gbkRow, std::nullopt, Encoding::kGbk},
      {"utf-8 without a mark", kH + "\r\n正规,商超,S1,新客户,１０元,100\r\n", std::nullopt,
       Encoding::kUtf8},
      {"gbk after the sample",
       kH + ",备注\r\n" + "正规,商超,S1,新客户,10,100," + padding + "\r\n" +
           "正规,商超,S1,新客户,10,100," + Cp936("注") + "\r\n",
       std::nullopt, Encoding::kUtf8},
      {"gbk in a header longer than the sample",
       padding + "," + Cp936(kH + "\r\n,正规,商超,S1,新客户,10,100\r\n"), std::nullopt,
       Encoding::kGbk},
      {"utf-8 with a character cut by the sample's end", cutAtTheSample, std::nullopt,
       Encoding::kUtf8},
      {"chosen", Cp936(kH) + "\r\n" + gbkRow, Encoding::kGbk, Encoding::kGbk},
  };
  for (const auto& c : cases) {
    LedgerOptions options;
    options.encoding = c.option;
    const Outcome outcome = Process(c.input, options);
    EXPECT_EQ(outcome.summary.encoding, c.expected) << c.name;
    // Every row must compute in each case, so number cells such as １０元 were decoded in the chosen
    // encoding.
    EXPECT_EQ(outcome.summary.computed, outcome.summary.rowsRead) << c.name;
  }
  EXPECT_EQ(ReadRows(Process(Cp936(kH) + "\r\n" + gbkRow).output)[1][6], "299.16");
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
      {"a million commas", header + std::string(1'000'000, ',') + "\r\n" + row, 3},
      {"a million commas as the header", std::string(1'000'000, ',') + "\r\n" + row, 0},
      {"invalid utf-8 after the sample",
       "\xEF\xBB\xBF" + header + row + "正规,商超,S1,新客户,\xFF\xFE,1\r\n", 3},
      {"a lone gbk lead byte at the end", Cp936(header + "正规,商超,S1,新客户,10,100") + "\xB5", 2},
  };
  // A run either throws LedgerError, which is allowed only where records is 0, or writes back that
  // many records, the header included.
  for (const auto& c : cases) {
    MemorySource source(c.input);
    MemorySink sink;
    try {
      ProcessLedger(source, sink, {});
      EXPECT_EQ(ReadRows(sink.bytes()).size(), c.records) << c.name;
    } catch (const LedgerError& error) {
      EXPECT_EQ(c.records, 0u) << c.name << ": " << error.what();
    }
  }
}

TEST(LedgerFilesTest, AHeaderWithoutTheColumnsIsShownShortAndClean) {
  std::string header;
  for (int i = 0; i < 30; ++i) {
    // Thirty columns, each starting with an escape sequence, with a trailing comma that makes a
    // 31st, empty one.
    header += "\x1B[2J" + std::string(100, 'c') + std::to_string(i) + ",";
  }
  try {
    Process(header + "\r\n");
    ADD_FAILURE() << "no error";
  } catch (const LedgerError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.find('\x1B'), std::string::npos);
    // The escape byte shows as ?, and each name is cut after 40 characters with ….
    EXPECT_NE(message.find("?[2J" + std::string(36, 'c') + "…"), std::string::npos) << message;
    EXPECT_NE(message.find("等 31 列"), std::string::npos) << message;
    EXPECT_LT(message.size(), 2000u);
  }
}

// Cases: an empty file; headers without the required columns, which are listed in the rule's order
// followed by the header's own columns, also from a GBK file; and a quote left open in row 4,
// which the message names.
TEST(LedgerFilesTest, FilesThatCannotBeReadAsALedgerWriteNothing) {
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"", "文件是空的：没有表头行"},
      {"日期,单价,数量\r\n",
       "表头缺少这些列：平台类型、短信类型、销售类型、客户类型。表头里的列：日期、单价、数量"},
      {Cp936("日期,平台类型\r\n"),
       "表头缺少这些列：短信类型、销售类型、客户类型、单价、数量。表头里的列：日期、平台类型"},
      {kH + "\r\n正规,商超,S1,新客户,10,100\r\n\r\n正规,\"商超,S1\r\n", "第 4 行"},
  };
  for (const auto& c : cases) {
    MemorySource source(c.input);
    MemorySink sink;
    try {
      ProcessLedger(source, sink, {});
      ADD_FAILURE() << "no error for " << c.input;
    } catch (const LedgerError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace quorvane::ledger
