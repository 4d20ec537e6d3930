#include <gtest/gtest.h>

#include "ledger/run/messages.h"

#include <functional>

#include "ledger/formats/xlsx/workbook_table.h"
#include "ledger/table/table.h"
#include "tests/ledger/formats/xlsx/workbook_fixture.h"
#include "tests/ledger/memory_io.h"

namespace quorvane::testing {
namespace {

const std::string kSheet = "xl/worksheets/sheet1.xml";

std::vector<FixtureEntry> Ledger(
    const std::string& sheet = SheetXml(HeaderRow(1) + DataRow(2, "10"), "A1:F2")) {
  return LedgerEntries(sheet, {"<t>备注</t>"});
}

std::vector<FixtureEntry> WithPart(const std::string& name, const std::string& content) {
  std::vector<FixtureEntry> entries = Ledger();
  PartOf(entries, name).content = content;
  return entries;
}

// Everything the ledger refuses to read, refused with a message that says what it is, before
// anything is written, and with memory that does not grow with what the file claims.
TEST(WorkbookRefusal, RefusesWhatIsNotASoundWorkbook) {
  const std::string doctype =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
      "\"&lol;&lol;&lol;&lol;\">]>";
  struct Case {
    const char* what;
    std::function<std::string()> package;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a document type declaration in the sheet",
       [&] { return MakeZip(WithPart(kSheet, doctype + "<worksheet/>")); },
       "“xl/worksheets/sheet1.xml”含有文档类型声明"},
      {"entities in the shared strings",
       [&] {
         return MakeZip(
             WithPart("xl/sharedStrings.xml", doctype + "<sst><si><t>&lol2;</t></si></sst>"));
       },
       "“xl/sharedStrings.xml”含有文档类型声明"},
      {"a document type declaration in the workbook part",
       [&] { return MakeZip(WithPart("xl/workbook.xml", doctype + "<workbook/>")); },
       "“xl/workbook.xml”含有文档类型声明"},
      {"a sheet that is not well-formed",
       [&] {
         return MakeZip(
             Ledger(SheetXml("\n<row r=\"1\"><c r=\"A1\"><v>1</v></row>\n" + HeaderRow(2))));
       },
       "“xl/worksheets/sheet1.xml”不是格式正确的 XML（第 3 行"},
      {"a sheet in another encoding",
       [&] { return MakeZip(Ledger("<?xml version=\"1.0\" encoding=\"GBK\"?><worksheet/>")); },
       "编码是 GBK，不是 UTF-8"},
      {"bytes that are not UTF-8",
       [&] {
         return MakeZip(
             Ledger(SheetXml("<row r=\"1\"><c r=\"A1\" "
                             "t=\"inlineStr\"><is><t>\xB5\xA5\xBC\xDB</t></is></c></row>")));
       },
       "不是格式正确的 XML"},
      {"a sheet that inflates to 300 MiB from a few hundred bytes (a zip bomb)",
       [&] {
         std::string package = MakeZip(Ledger());
         PatchEntry(package, kSheet, {.packedSize = {}, .size = 300u << 20, .flags = {}});
         return package;
       },
       "zip 炸弹"},
      {"a sheet that inflates past its declared size",
       [&] {
         std::string package = MakeZip(Ledger());
         PatchEntry(package, kSheet, {.packedSize = {}, .size = 100, .flags = {}});
         return package;
       },
       "“xl/worksheets/sheet1.xml”无法解压"},
      {"an entry that claims more bytes than the file has",
       [&] {
         std::string package = MakeZip(Ledger());
         PatchEntry(
             package, "xl/styles.xml",
             {.packedSize = static_cast<std::uint32_t>(package.size()), .size = {}, .flags = {}});
         return package;
       },
       "超出了文件"},
      {"an encrypted entry",
       [&] {
         std::string package = MakeZip(Ledger());
         PatchEntry(package, "xl/styles.xml", {.packedSize = {}, .size = {}, .flags = 1});
         return package;
       },
       "被加密了"},
      {"a package cut short",
       [&] {
         const std::string package = MakeZip(Ledger());
         return package.substr(0, package.size() / 2);
       },
       "不是完整的 zip 包"},
      {"an OpenDocument spreadsheet",
       [&] {
         return MakeZip({{.name = "mimetype",
                          .content = "application/vnd.oasis.opendocument.spreadsheet",
                          .deflate = false},
                         {.name = "content.xml", .content = "<office:document-content/>"}});
       },
       "另存为 .xlsx"},
      {"a zip package without a workbook",
       [&] { return MakeZip({{.name = "readme.txt", .content = "hello"}}); }, "不是 Excel 工作簿"},
      {"a word-processing document",
       [&] {
         std::vector<FixtureEntry> entries = Ledger();
         PartOf(entries, "xl/workbook.xml").content =
             "<document xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>";
         return MakeZip(entries);
       },
       "不是 Excel 工作簿"},
      {"a sheet whose part is the workbook part",
       [&] {
         std::vector<FixtureEntry> entries = Ledger();
         std::string& relationships = PartOf(entries, "xl/_rels/workbook.xml.rels").content;
         relationships.replace(relationships.find("worksheets/sheet1.xml"), 21, "workbook.xml");
         return MakeZip(entries);
       },
       "工作表“台账”指向“xl/workbook.xml”"},
      {"rows out of order",
       [&] { return MakeZip(Ledger(SheetXml(DataRow(3, "1") + HeaderRow(2)))); },
       "的第 2 行不在第 3 行之后"},
      {"as many entries as a package may have, and a totals sheet to add",
       [&] {
         std::vector<FixtureEntry> entries = Ledger(SheetXml(
             HeaderRow(1, {"销售员"}) +
                 DataRow(2, "10", "100", "<c r=\"G2\" t=\"inlineStr\"><is><t>林子墨</t></is></c>"),
             "A1:G2"));
         while (entries.size() < 65'534) {
           entries.push_back({.name = "xl/media/" + std::to_string(entries.size()),
                              .content = "",
                              .deflate = false});
         }
         return MakeZip(entries);
       },
       "有 65535 个条目，超过了能处理的 65534 个"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source(c.package());
    MemorySink sink;
    try {
      OpenTestWorkbook(source, sink, {}, TheLedgersHeaderTest());
      ADD_FAILURE() << "opened";
    } catch (const ledger::LedgerError& error) {
      EXPECT_NE(ledger::Wording(error).find(c.message), std::string::npos)
          << ledger::Wording(error);
    }
    EXPECT_EQ(sink.bytes(), "");
  }
}

// A sheet damaged past its first rows is refused in the middle of the run, from NextRow: the
// error names the part and line, or the row.
TEST(WorkbookRefusal, RefusesADamagedSheetDuringTheRun) {
  std::string rows = HeaderRow(1);
  for (int row = 2; row < 2000; ++row) {
    rows += DataRow(row, "10") + "\n";
  }
  struct Case {
    const char* what;
    std::string package;
    const char* message;
  };
  std::vector<FixtureEntry> stored = Ledger(SheetXml(rows));
  PartOf(stored, kSheet).deflate = false;
  std::string changed = MakeZip(stored);
  changed[changed.rfind("workbookViewId=\"0\"") + 16] = '1';
  const std::vector<Case> cases = {
      {"a row that is not well-formed",
       MakeZip(Ledger(SheetXml(rows + "<row r=\"2000\"><c r=\"A2000\"></row>"))),
       "不是格式正确的 XML（第 2000 行"},
      {"a row out of order", MakeZip(Ledger(SheetXml(rows + DataRow(1500, "1")))),
       "的第 1500 行不在第 1999 行之后"},
      {"bytes that do not match the CRC", changed, "“xl/worksheets/sheet1.xml”无法解压"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      RunWorkbook(c.package);
      ADD_FAILURE() << "ran";
    } catch (const ledger::LedgerError& error) {
      EXPECT_NE(ledger::Wording(error).find(c.message), std::string::npos)
          << ledger::Wording(error);
    }
  }
}

}  // namespace
}  // namespace quorvane::testing

namespace quorvane::testing {
namespace {

// A file that fails part way, as a full disk does.
class FailingSink final : public ledger::ByteSink {
 public:
  explicit FailingSink(std::size_t limit) : limit_(limit) {}
  void Write(std::string_view bytes) override {
    if (sink_.bytes().size() + bytes.size() > limit_) {
      throw std::runtime_error("磁盘已满");
    }
    sink_.Write(bytes);
  }
  bool CanSeek() const override { return true; }
  std::uint64_t Position() const override { return sink_.Position(); }
  void Seek(std::uint64_t offset) override { sink_.Seek(offset); }

 private:
  MemorySink sink_;
  std::size_t limit_;
};

// A file with a byte that cannot be read, as on a damaged drive.
class FailingSource final : public ledger::ByteSource {
 public:
  FailingSource(std::string bytes, std::uint64_t unreadable)
      : source_(std::move(bytes)), unreadable_(unreadable) {}
  std::size_t Read(char* buffer, std::size_t size) override { return source_.Read(buffer, size); }
  std::optional<std::uint64_t> Size() const override { return source_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (offset <= unreadable_ && unreadable_ < offset + size) {
      throw std::runtime_error("读取失败");
    }
    return source_.ReadAt(offset, buffer, size);
  }

 private:
  MemorySource source_;
  std::uint64_t unreadable_;
};

// An error of the input or the output in the middle of the sheet, which the threads that
// inflate and deflate it meet first, reaches the run as it was thrown; the run ends without
// waiting on them.
TEST(WorkbookRefusal, CarriesAnInputOrOutputErrorBackToTheRun) {
  std::string rows = HeaderRow(1);
  for (int row = 2; row < 20000; ++row) {
    rows += DataRow(row, std::to_string(row));
  }
  // The sheet stored without compression, so that its middle is a known place in the file.
  std::vector<FixtureEntry> entries = Ledger(SheetXml(rows));
  PartOf(entries, kSheet).deflate = false;
  const std::string package = MakeZip(entries);
  const std::size_t middleOfSheet = package.find("<row r=\"10000\"");
  const auto run = [](ledger::ByteSource& source, ledger::ByteSink& sink) {
    const auto table = OpenTestWorkbook(source, sink, {}, TheLedgersHeaderTest());
    ledger::TableRow row;
    const ledger::OutputCell cells[] = {{7, "1", true}};
    while (table->NextRow(row)) {
      table->WriteRow(cells);
    }
    table->Finish(nullptr);
  };
  struct Case {
    const char* what;
    std::uint64_t unreadable;
    std::size_t writable;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"the input", middleOfSheet, package.size() * 4, "读取失败"},
      {"the output", package.size(), 30000, "磁盘已满"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingSource source(package, c.unreadable);
    FailingSink sink(c.writable);
    try {
      run(source, sink);
      ADD_FAILURE() << "ran";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace quorvane::testing
