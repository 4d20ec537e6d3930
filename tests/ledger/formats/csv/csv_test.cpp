#include "ledger/formats/csv/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ledger/memory_io.h"

namespace quorvane::ledger {
namespace {

using testing::MemorySource;

struct ReadRecord {
  std::vector<std::string> contents;
  std::vector<std::string> raws;
  std::string raw;
  std::string lineBreak;
  std::uint64_t row;
};

// Every record of the text, read through a buffer of `chunk` bytes from pieces of `piece`.
std::vector<ReadRecord> ReadAll(const std::string& text, std::size_t chunk, std::size_t piece,
                                char separator = ',') {
  MemorySource source(text, piece);
  CsvReader reader(source, separator, chunk);
  std::vector<ReadRecord> records;
  CsvRecord record;
  while (reader.Next(record)) {
    ReadRecord read{{}, {}, std::string(record.raw), std::string(record.lineBreak), record.row};
    for (const CsvField& field : record.fields) {
      read.contents.emplace_back(field.content);
      read.raws.emplace_back(field.raw);
    }
    records.push_back(std::move(read));
  }
  return records;
}

struct CsvCase {
  const char* name;
  std::string text;
  std::vector<std::vector<std::string>> records;  // each record's field contents
  std::vector<std::string> lineBreaks;
  char separator = ',';
};

void PrintTo(const CsvCase& c, std::ostream* os) {
  *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<CsvCase>& testCase) {
  return testCase.param.name;
}

class CsvReading : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvReading, GivesTheFieldsAndLineBreaksWhereverTheInputIsCut) {
  const CsvCase& c = GetParam();
  for (const std::size_t chunk : {16, 17, 64, 1 << 20}) {
    for (const std::size_t piece : {1, 3, 1 << 20}) {
      const std::vector<ReadRecord> records = ReadAll(c.text, chunk, piece, c.separator);
      ASSERT_EQ(records.size(), c.records.size()) << "chunk " << chunk << ", piece " << piece;
      std::string rewritten;
      for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].contents, c.records[i]) << "record " << i << ", chunk " << chunk;
        EXPECT_EQ(records[i].lineBreak, c.lineBreaks[i]) << "record " << i;
        EXPECT_EQ(records[i].row, i + 1);
        // The fields as written, joined by the separator, are the record as written.
        std::string joined;
        for (std::size_t j = 0; j < records[i].raws.size(); ++j) {
          joined += (j == 0 ? "" : std::string(1, c.separator)) + records[i].raws[j];
        }
        EXPECT_EQ(joined, records[i].raw);
        rewritten += records[i].raw + records[i].lineBreak;
      }
      // Nothing is lost or added between the records.
      EXPECT_EQ(rewritten, c.text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    SpreadsheetFiles, CsvReading,
    ::testing::Values(
        CsvCase{"Plain", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {"\r\n", "\r\n"}},
        CsvCase{"LineFeedsAndNoFinalBreak", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {"\n", ""}},
        CsvCase{"MixedBreaks", "a\r\nb\nc\r\n", {{"a"}, {"b"}, {"c"}}, {"\r\n", "\n", "\r\n"}},
        CsvCase{"QuotedCommaQuoteAndBreaks",
                "\"1,234.50\",\"say \"\"hi\"\"\",\"two\r\nlines\",\"lf\nonly\"\r\nx,y,z,w\r\n",
                {{"1,234.50", "say \"hi\"", "two\r\nlines", "lf\nonly"}, {"x", "y", "z", "w"}},
                {"\r\n", "\r\n"}},
        CsvCase{"EmptyFieldsAndEmptyQuotes",
                ",,\r\n\"\",x,\"\"\r\n",
                {{"", "", ""}, {"", "x", ""}},
                {"\r\n", "\r\n"}},
        CsvCase{
            "BlankLines", "a\r\n\r\n\nb", {{"a"}, {""}, {""}, {"b"}}, {"\r\n", "\r\n", "\n", ""}},
        CsvCase{"TrailingCommaAtTheEnd", "a,", {{"a", ""}}, {""}},
        // Leniency: a quote inside an unquoted field is an ordinary character, and text after
        // a closing quote belongs to the field.
        CsvCase{"QuotesInsideUnquotedFields", "ab\"c,5\"\r\n", {{"ab\"c", "5\""}}, {"\r\n"}},
        CsvCase{"TextAfterTheClosingQuote", "\"ab\"cd,\"\"\"\"x\n", {{"abcd", "\"x"}}, {"\n"}},
        // Older spreadsheets end records in a lone CR; inside quotes it stays in the cell.
        CsvCase{"CarriageReturnsOnly",
                "a,b\rc,\"d\re\"\r\rf",
                {{"a", "b"}, {"c", "d\re"}, {""}, {"f"}},
                {"\r", "\r", "\r", ""}},
        CsvCase{"ALoneCarriageReturnAmongCrLf",
                "a\r\nb\rc\r\n",
                {{"a"}, {"b"}, {"c"}},
                {"\r\n", "\r", "\r\n"}},
        CsvCase{"TabSeparated", "a\tb,c\t\"d\te\"\r\n", {{"a", "b,c", "d\te"}}, {"\r\n"}, '\t'},
        CsvCase{"SemicolonSeparated", "0,035;\"x;y\"\n", {{"0,035", "x;y"}}, {"\n"}, ';'},
        // GBK trail bytes never look like a comma, quote or line break.
        CsvCase{"GbkBytes",
                "\xC6\xBD\xCC\xA8,\"\xB5\xA5\xBC\xDB\"\r\n",
                {{"\xC6\xBD\xCC\xA8", "\xB5\xA5\xBC\xDB"}},
                {"\r\n"}}),
    CaseName);

TEST(CsvReadingTest, AQuoteNeverClosedNamesTheRowWhereItsFieldBegan) {
  const struct {
    std::string text;
    std::uint64_t row;
  } cases[] = {
      {"\"", 1},
      {"a\r\nb,\"c\r\nd\r\n", 2},
      {"a\n\"x\"\n\"two\nlines\"\nok,\"never", 4},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {1, 1 << 20}) {
      try {
        ReadAll(c.text, 16, piece);
        ADD_FAILURE() << "no error for " << c.text;
      } catch (const LedgerError& error) {
        EXPECT_EQ(error.kind(), Failure::kUnclosedQuote) << c.text;
        EXPECT_EQ(error.data().row, c.row) << c.text;
      }
    }
  }
}

// A ledger that opens a quote on row 2 and then goes on with "x" for `size` bytes, made as it
// is read; counts what the reader takes.
class EndlessCell final : public ByteSource {
 public:
  explicit EndlessCell(std::size_t size) : left_(size) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    std::size_t count = 0;
    for (; count < size && next_ < kStart.size(); ++count) {
      buffer[count] = kStart[next_++];
    }
    const std::size_t more = std::min(size - count, left_);
    std::fill_n(buffer + count, more, 'x');
    left_ -= more;
    taken += count + more;
    return count + more;
  }
  std::size_t taken = 0;

 private:
  static constexpr std::string_view kStart = "a,b\r\nc,\"";
  std::size_t next_ = 0;
  std::size_t left_;
};

TEST(CsvReadingTest, AQuoteNeverClosedStopsTheReaderBeforeMemoryGrowsWithTheFile) {
  EndlessCell source(4 * kMaxRecordSize);
  CsvReader reader(source);
  CsvRecord record;
  ASSERT_TRUE(reader.Next(record));
  try {
    reader.Next(record);
    ADD_FAILURE() << "no error";
  } catch (const LedgerError& error) {
    EXPECT_EQ(error.kind(), Failure::kUnclosedQuote);
    EXPECT_EQ(error.data().row, 2u);
  }
  EXPECT_LE(source.taken, 2 * kMaxRecordSize);
}

// Bytes without a line break or a quote (a device of zeros, say): a row too long, named as
// such, without reading the input to its end.
TEST(CsvReadingTest, ARecordLongerThanTheLimitIsNamedAsSuch) {
  class Zeros final : public ByteSource {
   public:
    std::size_t Read(char* buffer, std::size_t size) override {
      std::fill_n(buffer, size, '\0');
      taken += size;
      return size;
    }
    std::size_t taken = 0;
  } zeros;
  CsvReader reader(zeros);
  CsvRecord record;
  try {
    reader.Next(record);
    ADD_FAILURE() << "no error";
  } catch (const LedgerError& error) {
    EXPECT_EQ(error.kind(), Failure::kRecordTooLong);
    EXPECT_EQ(error.data().row, 1u);
  }
  EXPECT_LE(zeros.taken, 2 * kMaxRecordSize);
}

// Each field costs the reader memory of its own, so the fields of a record are bounded too.
TEST(CsvReadingTest, ARecordOfTooManyFieldsIsRefused) {
  const std::string atTheLimit(kMaxFields - 1, ',');
  EXPECT_EQ(ReadAll("a\n" + atTheLimit + "\n", 1 << 20, 1 << 20).at(1).contents.size(), kMaxFields);
  try {
    ReadAll("a\n" + atTheLimit + ",\n", 1 << 20, 1 << 20);
    ADD_FAILURE() << "no error";
  } catch (const LedgerError& error) {
    EXPECT_EQ(error.kind(), Failure::kTooManyFields);
    EXPECT_EQ(error.data().row, 2u);
  }
}

TEST(CsvReadingTest, ARecordLongerThanTheBufferIsReadWhole) {
  const std::string longCell(100'000, 'x');
  const std::string commas(10'000, ',');
  const auto records = ReadAll(longCell + ",\"" + longCell + "\"\n" + commas + "\n", 16, 1 << 20);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].contents, (std::vector<std::string>{longCell, longCell}));
  EXPECT_EQ(records[1].contents.size(), commas.size() + 1);
}

TEST(CsvWritingTest, QuotesOnlyWhatNeedsQuotes) {
  const struct {
    std::string content;
    std::string written;
  } cases[] = {
      {"", ""},
      {"299.16", "299.16"},
      {"1,234", "\"1,234\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\nb", "\"a\nb\""},
      {"a\rb", "\"a\rb\""},
      {"a;b", "a;b"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendCsvField(out, c.content);
    EXPECT_EQ(out, c.written);
    // And reads back as it was.
    const auto records = ReadAll(out + "\n", 16, 1 << 20);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].contents[0], c.content);
  }
  std::string out;
  AppendCsvField(out, "a;b", ';');
  EXPECT_EQ(out, "\"a;b\"");
}

}  // namespace
}  // namespace quorvane::ledger
