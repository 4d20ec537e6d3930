// Every refusal and warning the ledger prints, in one table to read and review: each row makes
// the program meet its failure (a command line, the files it is given and the faults of the
// disk they are on) and holds the exact text the user reads. A failure kind without a row
// fails the test. The whole command runs over the fake operating system (fake_os.h), so that a
// disk can fail on purpose and the system's words are the same everywhere.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ledger/cli/command.h"
#include "ledger/files/file_io.h"
#include "ledger/run/messages.h"
#include "ledger/text/failure.h"
#include "tests/ledger/cli/command_streams.h"
#include "tests/ledger/files/fake_os.h"
#include "tests/ledger/formats/xlsx/workbook_fixture.h"
#include "tests/ledger/formats/xlsx/zip_fixture.h"

namespace quorvane::testing {
namespace {

using ledger::Failure;
using ledger::SystemReason;
using ledger::os::FileType;
using namespace std::string_literals;

// The six column names the ledger looks for in a header, in the order a sale row gives them,
// ending in CRLF like every line the CSV rows build from it.
const std::string kHeader = "平台类型,短信类型,销售类型,客户类型,单价,数量\r\n";
// One sale with a price of 10 and a quantity of 100, ready to append after kHeader.
const std::string kSale = "正规,商超,S1,新客户,10,100\r\n";
// The part that the default fixture workbook's only sheet lives in; the package rows patch or
// remove it by this name.
const std::string kSheetPart = "xl/worksheets/sheet1.xml";

// A sale in a sheet's row, after the header of HeaderRow(1): the cells A to F, then `more`.
std::string Sale(int row, const std::string& more = "") {
  // The price and quantity match kSale, so a workbook row and a CSV row carry the same sale;
  // `more` adds cells after column F, as the row-too-long and new-column rows need.
  return DataRow(row, "10", "100", more);
}

// A workbook of one sheet, 台账, holding `sheet` (by default a header and a sale).
std::vector<FixtureEntry> Ledger(const std::string& sheet = SheetXml(HeaderRow(1) + Sale(2),
                                                                     "A1:F2")) {
  // Every workbook row that does not need its own layout starts from these entries and then edits,
  // removes or adds parts.
  return LedgerEntries(sheet);
}
// Passes an empty dimension ref, so a row with an out-of-range or malformed number is not also
// contradicted by an A1:F2 dimension; `tail` goes after the rows, as with the merge cells of the
// merge row.
std::vector<FixtureEntry> LedgerWithRows(const std::string& rows, const std::string& tail = "") {
  return Ledger(SheetXml(HeaderRow(1) + rows, "", tail));
}

// The sheet part with `tail` after its rows, as text.
std::vector<FixtureEntry> LedgerEndingWith(const std::string& tail) {
  return Ledger(SheetXml(HeaderRow(1) + Sale(2), "A1:F2", tail));
}

// Sets a field of two bytes of an entry in its central record and its local header.
void PatchField(std::string& package, const std::string& name, std::size_t centralOffset,
                std::size_t localOffset, std::uint16_t value) {
  // Walks the parsed directory, so an offset is relative to each entry's own records and does not
  // depend on where MakeZip placed them.
  for (const StoredEntry& entry : ReadZipDirectory(package)) {
    if (entry.name == name) {
      // Both copies are patched so that the central record and the local header agree; a mismatch
      // between them could be refused as a different failure from the one the row is about.
      for (const std::size_t at :
           {entry.centralRecord + centralOffset, entry.localHeader + localOffset}) {
        package[at] = static_cast<char>(value & 0xFF);
        package[at + 1] = static_cast<char>(value >> 8);
      }
      // Only the first entry with the name is patched; a package with duplicate names would keep
      // the others as they were.
      return;
    }
  }
  // A misspelt part name stops the table with an exception instead of silently testing an
  // unpatched package.
  throw std::logic_error("no entry " + name);
}

// The disk a row runs on: the files it is given are made in the folder the command runs in,
// so that the messages name them as the row does.
class Scene {
 public:
  // A folder name that is not ASCII, so paths in the messages show the same non-ASCII text the
  // user would see.
  static constexpr const char* kFolder = "/账本";

  // FakeDisk is one shared object, so every Scene wipes it and installs only this row's faults;
  // otherwise files and faults would leak from one row into the next.
  explicit Scene(std::vector<Fault> faults) {
    FakeDisk::Get().Reset(std::move(faults));
    FakeDisk::Get().Add(kFolder, FileType::kFolder);
    // Relative names on the command line and in the messages resolve here, which is why Put
    // returns the bare name and not the full path.
    FakeDisk::Get().currentFolder = kFolder;
  }

  // Makes the file and returns its name, for the command line.
  std::string Put(const std::string& name, const std::string& bytes,
                  FileType type = FileType::kRegular) const {
    // `bytes` may hold NUL bytes and any encoding; the workbook and UTF-16 rows rely on this.
    FakeDisk::Get().Add(std::string(kFolder) + "/" + name, type, bytes);
    // The bare name is returned so the caller can pass it straight into the argument list.
    return name;
  }
  // Defaults to 台账.csv, the name the output-is-the-input and totals-is-the-input rows repeat in
  // their own arguments.
  std::string Csv(const std::string& text, const std::string& name = "台账.csv") const {
    // Put's default file type applies, so the CSV is a regular file.
    return Put(name, text);
  }
  FakeDisk::Node& File(const std::string& name) const {
    // nodes.at throws for an unknown name; the reference lets a row change the stored node in
    // place, as the held-open row does with heldOpen.
    return *FakeDisk::Get().nodes.at(std::string(kFolder) + "/" + name);
  }
};

// One row of the table: the failure kind it proves, how to provoke it, and the exact wording
// expected. Rows are built only through `add`, so the less common fields are set afterwards
// through rows.back().
struct MessageRow {
  // The kind the test records as covered; several rows may share a kind, as kOutputUnwritable and
  // kEntryUnreadable do.
  Failure kind;
  // Makes the files and returns the command line's arguments (-q is added). None for a failure
  // met before the command runs (by the Windows entry), worded from `data` as it is printed.
  std::function<std::vector<std::string>(const Scene&)> command;
  // What the user reads on standard error: all of it where nothing is written, the start (the
  // summary follows) where the run went on.
  std::string text;
  // What the disk does wrong, and what standard input holds.
  std::vector<Fault> faults{};
  // Empty means the fake disk gets no standard-input node at all.
  std::string standardInput{};
  // Most failures refuse before writing anything; a row whose run still completes, such as the
  // folder-flush warning, sets kAllRowsComputed so only the start of standard error is compared.
  int exitCode = ledger::kNothingWritten;
  // Used only when `command` is empty, as the argument passed to RefusalLine.
  ledger::FailureData data{};
};

// Builds the whole table afresh on each call. Every command is a closure that runs only after its
// Scene has reset the disk, so packages are built inside the scene they will be read in.
std::vector<MessageRow> Rows() {
  std::vector<MessageRow> rows;
  // Appends a row with only kind, command and text; faults, input, exit code and data keep their
  // defaults until changed through rows.back().
  const auto add = [&](Failure kind, std::function<std::vector<std::string>(const Scene&)> command,
                       std::string text) {
    rows.push_back({kind, std::move(command), text});
  };
  // Makes a command that writes `text` as 台账.csv and puts its name first, followed by the extra
  // options in `more`.
  const auto csv = [](std::string text, std::vector<std::string> more = {}) {
    return [text = std::move(text), more = std::move(more)](const Scene& scene) {
      std::vector<std::string> arguments = {scene.Csv(text)};
      arguments.insert(arguments.end(), more.begin(), more.end());
      return arguments;
    };
  };
  // The package is produced by a callable, so large or patched zips are built only when the row
  // runs, not when the table is listed.
  const auto workbook = [](std::function<std::string()> package,
                           std::vector<std::string> more = {}) {
    return [package = std::move(package), more = std::move(more)](const Scene& scene) {
      // Always named 台账.xlsx, so the workbook messages and the default output name derive from
      // that name.
      std::vector<std::string> arguments = {scene.Put("台账.xlsx", package())};
      arguments.insert(arguments.end(), more.begin(), more.end());
      return arguments;
    };
  };
  // For rows that only change the list of parts; the bytes come from MakeZip over that list.
  const auto entries = [&](std::function<std::vector<FixtureEntry>()> make,
                           std::vector<std::string> more = {}) {
    return workbook([make = std::move(make)] { return MakeZip(make()); }, std::move(more));
  };
  // A plain ledger of header and one sale, with no grouping column.
  const std::string ledger = kHeader + kSale;
  // Puts a 销售员 column first, so the run has a column to total by and writes a totals file, which
  // the totals-related rows need.
  const std::string grouped = "销售员," + kHeader + "林子墨," + kSale;

  // The command line.
  add(Failure::kUnknownOption, csv(ledger, {"--frobnicate"}),
      "不认识的选项“--frobnicate”。用 --help 查看用法。\n");
  // -o given last, with nothing after it.
  add(Failure::kOptionWithoutValue, csv(ledger, {"-o"}),
      "选项 -o 后面缺少值。用 --help 查看用法。\n");
  // big5 is an encoding the message says is not one of the two accepted.
  add(Failure::kUnknownEncoding, csv(ledger, {"--encoding", "big5"}),
      "不认识的编码“big5”：请用 gbk 或 utf-8。用 --help 查看用法。\n");
  // A second non-option argument after the input file.
  add(Failure::kSecondInput, csv(ledger, {"另一个.csv"}),
      "只能给一个输入文件，多出了“另一个.csv”。用 --help 查看用法。\n");
  // No command: this failure happens before RunLedgerCommand can run, so the test checks
  // RefusalLine's wording directly.
  add(Failure::kArgumentsUnreadable, nullptr,
      "没有写出任何文件：无法读取命令行（No mapping for the Unicode character exists）\n");
  // The system's text in `data` is what the parenthesised reason in the expected line comes from.
  rows.back().data = {.text = "No mapping for the Unicode character exists"};
  add(
      Failure::kNoInput, [](const Scene&) { return std::vector<std::string>{}; },
      "没有给出输入文件。用 --help 查看用法。\n");

  // The files.
  add(
      Failure::kInputUnopenable, [](const Scene&) { return std::vector<std::string>{"没有.csv"}; },
      "没有写出任何文件：无法打开输入文件“没有.csv”：文件不存在（fake error 7）\n");
  // The output's folder is absent from the fake disk, so opening it fails with the disk's
  // not-found error.
  add(Failure::kOutputUnwritable, csv(ledger, {"-o", "没有的文件夹/结果.csv"}),
      "没有写出任何文件：无法写出“没有的文件夹/结果.csv”：文件夹不存在（fake error 7）\n");
  // The output is named the same as the input 台账.csv that csv() creates.
  add(Failure::kOutputIsTheInput, csv(ledger, {"-o", "台账.csv"}),
      "没有写出任何文件：输出文件不能是输入文件本身：“台账.csv”\n");
  add(Failure::kTotalsIsTheInput, csv(grouped, {"--totals", "台账.csv"}),
      "没有写出任何文件：汇总文件不能是输入文件本身：“台账.csv”\n");
  add(Failure::kTotalsIsTheOutput, csv(grouped, {"-o", "结果.csv", "--totals", "结果.csv"}),
      "没有写出任何文件：汇总文件不能和输出文件是同一个文件：“结果.csv”\n");
  // The first read call on the fake disk fails, which is the input's first read.
  add(Failure::kInputUnreadable, csv(ledger),
      "没有写出任何文件：读取“台账.csv”时出错：fake error 1\n");
  rows.back().faults = {{Call::kRead, 1, Effect::kFail}};
  add(
      Failure::kOutputHeldOpen,
      [ledger](const Scene& scene) {
        // A stale output already sits under the name the run derives from 台账.csv.
        scene.Put("台账.个提.csv", "上个月的结果");
        // The fake disk reports this file as held open by another program, so replacing it fails
        // with the held-open wording.
        scene.File("台账.个提.csv").heldOpen = true;
        return std::vector<std::string>{scene.Csv(ledger)};
      },
      "没有写出任何文件：无法写出“台账.个提.csv”：文件正被另一个程序打开（可能是电子表格程序），"
      "请先关闭它再试\n");
  add(
      Failure::kTemporaryUnwritable,
      [](const Scene& scene) {
        // A printer cannot go back in what it was given: the workbook is made in a temporary
        // file first, in a temporary folder that is not there.
        scene.Put("打印机", "", FileType::kSpecial);
        // Removing /tmp leaves the temporary file nowhere to go, which is the failure the row
        // expects for a special-file output.
        FakeDisk::Get().nodes.erase("/tmp");
        // The workbook input matters: its output goes through a temporary file first, as the
        // comment above says.
        return std::vector<std::string>{scene.Put("台账.xlsx", MakeZip(Ledger())), "-o", "打印机"};
      },
      "没有写出任何文件：无法写出“打印机”：无法在临时文件夹“/tmp”中建立文件：文件夹不存在（fake "
      "error 7）\n");
  // The ledger in its place, and the totals' rename failing after it.
  add(Failure::kOutputUnwritable, csv(grouped),
      "已写出“台账.个提.csv”，其余没有写出：无法写出“台账.个提.汇总.csv”：没有权限（fake error 4）"
      "\n");
  // The second replace fails, with permission denied; per the comment above, the first replace put
  // the ledger in place, so the message reports a partial write.
  rows.back().faults = {{Call::kReplace, 2, Effect::kFail, SystemReason::kDenied}};
  // A warning, not a refusal: the file is written and only the folder flush fails.
  add(Failure::kWarningFolderNotFlushed, csv(ledger),
      "警告：“台账.个提.csv”已写出，但它所在文件夹的更改未能确认写到磁盘上：fake error 1\n");
  // The first folder flush fails, after the output has been written.
  rows.back().faults = {{Call::kFlushFolder, 1, Effect::kFail}};
  // The run completes despite the warning, so the exit code is kAllRowsComputed and the summary
  // follows the expected text.
  rows.back().exitCode = ledger::kAllRowsComputed;

  // Text.
  add(Failure::kUtf16OddLength,
      csv("\xFF\xFE"
          "a\0b\0c"s),
      "没有写出任何文件：这个 UTF-16 文本文件的字节数是奇数：文件不完整或已损坏\n");

  // Any table.
  add(
      Failure::kLegacyWorkbook,
      [](const Scene& scene) {
        // An 8-byte signature padded with zeros to 512 bytes, enough for the format check to
        // recognise an old-format workbook.
        return std::vector<std::string>{
            scene.Put("台账.xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0'))};
      },
      "没有写出任何文件：这是旧版的工作簿（.xls、.et），或设置了打开密码的工作簿：请在表格软件里另"
      "存为 .xlsx 工作簿（有打开密码的，先取消密码）再试\n");
  // A zip with a stored mimetype entry first and a content.xml, but none of the parts of an .xlsx.
  add(Failure::kOpenDocument, workbook([] {
        // deflate is off for the mimetype so its text is stored uncompressed in the package.
        return MakeZip({{.name = "mimetype",
                         .content = "application/vnd.oasis.opendocument.spreadsheet",
                         .deflate = false},
                        {.name = "content.xml", .content = "<office:document-content/>"}});
      }),
      "没有写出任何文件：这是 OpenDocument 电子表格（.ods），不是 .xlsx 工作簿。请在电子表格程序里"
      "把它另存为 .xlsx 后再试\n");
  // "-" names standard input as the input file.
  add(
      Failure::kWorkbookFromStream,
      [](const Scene&) {
        // -o names a workbook, so the input must be read as a workbook, which is refused for a
        // stream.
        return std::vector<std::string>{"-", "-o", "结果.xlsx"};
      },
      "没有写出任何文件：工作簿不能从标准输入读取：请给出工作簿的文件名\n");
  // Standard input holds a valid workbook, so the refusal comes from where it is read, not from
  // its contents.
  rows.back().standardInput = MakeZip(Ledger());
  // "-o -" asks for the workbook on standard output.
  add(Failure::kWorkbookToStream, entries([] { return Ledger(); }, {"-o", "-"}),
      "没有写出任何文件：工作簿不能写到标准输出：请用 -o 给出输出的文件名\n");
  // --totals together with a workbook input, whose totals go in a sheet instead.
  add(Failure::kTotalsFileForWorkbook, entries([] { return Ledger(); }, {"--totals", "汇总.csv"}),
      "没有写出任何文件：工作簿的汇总写在它自己的“汇总”工作表里，不另写文件：--totals 只用于 "
      "CSV 台账，请去掉 --totals 再试\n");
  // Neither line has the six columns, so the message lists all six as missing from the closest
  // line and quotes the first line.
  add(Failure::kNoHeader, csv("日期,金额\r\n2026-11-02,10\r\n"),
      "没有写出任何文件：前 20 行里没有表头：表头须有平台类型、短信类型、销售类型、客户类型、单价、"
      "数量这些列（最接近的一行缺少平台类型、短信类型、销售类型、客户类型、单价、数量）。第一行是"
      "“日期,金额”。试过的分隔符：逗号、制表符、分号；编码：UTF-8、GBK\n");

  // CSV.
  add(Failure::kUnclosedQuote, csv(ledger + "正规,\"商超,S1,新客户,10,100\r\n"),
      "没有写出任何文件：第 3 行的一个字段以引号开始，但没有结束引号（到文件结束，或 64 MiB 之内）"
      "\n");
  // (64u << 20) + 16 is 67,108,880 characters in one field, 16 bytes past the 64 MiB the message
  // names.
  add(Failure::kRecordTooLong, csv(ledger + "正规," + std::string((64u << 20) + 16, 'x') + "\r\n"),
      "没有写出任何文件：第 3 行长于 64 MiB：这不是台账的一行\n");
  add(Failure::kTooManyFields, csv(ledger + std::string(70'000, ',') + "\r\n"),
      "没有写出任何文件：第 3 行有 65536 个以上的字段：这不是台账的一行\n");

  // Packages.
  add(Failure::kPackageCutShort, workbook([] {
        // The first half of a valid package, so its end-of-directory record is gone.
        const std::string package = MakeZip(Ledger());
        // size() / 2 cuts the package in half.
        return package.substr(0, package.size() / 2);
      }),
      "没有写出任何文件：文件不是完整的 zip 包（工作簿 .xlsx 就是 zip 包），可能已损坏或没有存完。"
      "请用电子表格程序打开它，另存为 .xlsx 后再试\n");
  add(Failure::kDirectoryUnreadable, entries([] {
        auto parts = Ledger();
        // The "s" suffix keeps the NUL inside the name, so the directory holds a name with an
        // embedded NUL.
        parts.push_back({.name = "won.xml\0old"s, .content = ""});
        return parts;
      }),
      "没有写出任何文件：工作簿已损坏（zip 目录无法读取）。请用电子表格程序打开它，另存为 .xlsx "
      "后再试\n");
  add(Failure::kEntriesOverlap, workbook([] {
        // MakeZip builds a valid package before it is patched.
        std::string package = MakeZip(Ledger());
        // The entry claims a packed size equal to the whole package, so it runs past the end of
        // the file.
        PatchEntry(
            package, "xl/styles.xml",
            {.packedSize = static_cast<std::uint32_t>(package.size()), .size = {}, .flags = {}});
        // The patched package is returned as the file's bytes.
        return package;
      }),
      "没有写出任何文件：工作簿已损坏（目录里的条目超出了文件）。请用电子表格程序打开它，另存为 "
      ".xlsx 后再试\n");
  // Duplicates an entry that already exists.
  add(Failure::kDuplicateEntries, entries([] {
        auto parts = Ledger();
        // A second copy of the styles part with the same name and content.
        parts.push_back(PartOf(parts, "xl/styles.xml"));
        return parts;
      }),
      "没有写出任何文件：工作簿已损坏（有两个同名的条目）。请用电子表格程序打开它，另存为 .xlsx "
      "后再试\n");
  // Only the uncompressed size is changed; the compressed data still inflates to its real length.
  add(Failure::kEntryUnreadable, workbook([] {
        std::string package = MakeZip(Ledger());
        // The sheet's claimed size becomes 100 bytes, which no longer matches what its data
        // inflates to.
        PatchEntry(package, kSheetPart, {.packedSize = {}, .size = 100, .flags = {}});
        return package;
      }),
      "没有写出任何文件：工作簿已损坏（“xl/worksheets/sheet1.xml”无法解压）。请用电子表格程序打开"
      "它，另存为 .xlsx 后再试\n");
  // Changes the compression method of the styles part.
  add(Failure::kEntryMethodUnknown, workbook([] {
        std::string package = MakeZip(Ledger());
        // Offsets 10 in the central record and 8 in the local header are where the zip format
        // keeps an entry's compression method.
        PatchField(package, "xl/styles.xml", 10, 8, 12);  // bzip2
        return package;
      }),
      "没有写出任何文件：工作簿已损坏（“xl/styles.xml”的压缩方式不是 .xlsx 所用的）。请用电子表格"
      "程序打开它，另存为 .xlsx 后再试\n");
  add(Failure::kEntryUnreadable, workbook([] {
        // An entry whose packed size runs past the end of the file (its extra field leaves the
        // directory room to claim it).
        auto parts = Ledger();
        // A stored image whose 1012-byte extra field gives the directory room for a larger packed
        // size to be claimed.
        parts.push_back({.name = "xl/media/image1.png",
                         .content = "png",
                         .deflate = false,
                         .extra = "\x99\x99\xF0\x03" + std::string(1008, 'x')});
        // Built first so the directory can be read back for the offsets.
        std::string package = MakeZip(parts);
        // The image is the last part pushed, so stored.back() is its entry.
        const auto stored = ReadZipDirectory(package);
        // 30 bytes of fixed local header, 19 for the name "xl/media/image1.png", and 1012 for the
        // extra field (4 plus 1008); their sum is where the image's data starts.
        const std::size_t dataStart = stored.back().localHeader + 30 + 19 + 1012;
        // The claimed packed size reaches 500 bytes past the end of the package.
        PatchEntry(package, "xl/media/image1.png",
                   {.packedSize = static_cast<std::uint32_t>(package.size() - dataStart + 500),
                    .size = {},
                    .flags = {}});
        return package;
      }),
      "没有写出任何文件：工作簿已损坏（“xl/media/image1.png”无法解压）。请用电子表格程序打开"
      "它，另存为 .xlsx 后再试\n");
  // The styles part is stored uncompressed, so its text is found verbatim in the package bytes.
  add(Failure::kEntryCrcMismatch, workbook([] {
        auto parts = Ledger();
        // PartOf returns a reference, so this changes the entry inside `parts`.
        PartOf(parts, "xl/styles.xml").deflate = false;
        // MakeZip computes the checksums over the original text.
        std::string package = MakeZip(parts);
        package[package.find("<styleSheet") + 1] = 'S';
        // One byte of the stored XML is changed after the checksum was set, so only the CRC check
        // can catch it.
        return package;
      }),
      "没有写出任何文件：工作簿已损坏（“xl/styles.xml”的内容与它的校验和（CRC）不符）。请用电子表格"
      "程序打开它，另存为 .xlsx 后再试\n");
  // Removes the workbook's relationships part.
  add(Failure::kPartMissing, entries([] {
        auto parts = Ledger();
        // std::erase_if removes every entry with that name.
        std::erase_if(parts,
                      [](const FixtureEntry& e) { return e.name == "xl/_rels/workbook.xml.rels"; });
        return parts;
      }),
      "没有写出任何文件：工作簿已损坏（缺少“xl/_rels/workbook.xml.rels”）。请用电子表格程序打开它，"
      "另存为 .xlsx 后再试\n");
  // Sets the encryption flag on the styles part.
  add(Failure::kEntryEncrypted, workbook([] {
        std::string package = MakeZip(Ledger());
        // flags = 1 sets bit 0 of the general-purpose flags, the zip format's encryption bit.
        PatchEntry(package, "xl/styles.xml", {.packedSize = {}, .size = {}, .flags = 1});
        return package;
      }),
      "没有写出任何文件：工作簿里的“xl/styles.xml”被加密了（zip 加密），无法读取。请用电子表格程序"
      "打开它，另存为 .xlsx 后再试\n");
  // Claims a huge uncompressed size for the sheet part.
  add(Failure::kZipBomb, workbook([] {
        std::string package = MakeZip(Ledger());
        // 300u << 20 is 314,572,800 bytes, shown as 300 MiB; per the message, its ratio to the
        // sheet's packed size is the 808670 in the text, so changing the default sheet changes
        // that number.
        PatchEntry(package, kSheetPart, {.packedSize = {}, .size = 300u << 20, .flags = {}});
        return package;
      }),
      "没有写出任何文件：工作簿里的“xl/worksheets/sheet1.xml”解压后有 300 MiB，是压缩时的 808670 "
      "倍："
      "这不像电子表格保存的文件（zip 炸弹），未处理\n");
  // Adds empty entries until there are too many.
  add(Failure::kTooManyEntries, entries([] {
        auto parts = Ledger();
        // Stops at 65,535 entries, one more than the 65,534 in the message.
        while (parts.size() < 65'535) {
          parts.push_back({.name = "f/" + std::to_string(parts.size()), .deflate = false});
        }
        return parts;
      }),
      "没有写出任何文件：工作簿的 zip 包有 65535 个条目，超过了能处理的 65534 "
      "个：这不像电子表格程序"
      "保存的文件。请用电子表格程序打开它，另存为 .xlsx 后再试\n");
  // Makes the directory too large through long names.
  add(Failure::kDirectoryTooLarge, entries([] {
        auto parts = Ledger();
        // 80 names of over 60,000 bytes each put more than 4,800,000 bytes of names in the
        // directory, above 4 MiB (4,194,304).
        for (int i = 0; i < 80; ++i) {
          parts.push_back({.name = std::to_string(i) + std::string(60'000, 'x'), .deflate = false});
        }
        return parts;
      }),
      "没有写出任何文件：工作簿的 zip 目录超过了能处理的 65534 个条目或 4 MiB：这不像电子表格程序"
      "保存的文件。请用电子表格程序打开它，另存为 .xlsx 后再试\n");
  // Makes workbook.xml itself too large.
  add(Failure::kPartTooLarge, entries([] {
        auto parts = Ledger();
        std::string& part = PartOf(parts, "xl/workbook.xml").content;
        // A 5,242,880-byte comment inserted before <sheets> keeps the XML well formed but pushes
        // the part past its 4 MiB limit.
        part.insert(part.find("<sheets>"), "<!--" + std::string(5u << 20, 'x') + "-->");
        return parts;
      }),
      "没有写出任何文件：工作簿里的“xl/workbook.xml”有 5 MiB，超过了能处理的 4 MiB\n");
  // An <extLst> left open, so the closing worksheet tag does not match it.
  add(Failure::kNotWellFormed, entries([] { return LedgerEndingWith("<extLst>"); }),
      "没有写出任何文件：工作簿里的“xl/worksheets/sheet1.xml”不是格式正确的 XML（第 2 行："
      "mismatched tag）。请用电子表格程序打开它，另存为 .xlsx 后再试\n");
  add(Failure::kDocumentType, entries([] {
        auto parts = Ledger();
        // Replaces the whole sheet with a document that declares a DOCTYPE and an entity.
        PartOf(parts, kSheetPart).content = "<!DOCTYPE worksheet [<!ENTITY a \"a\">]><worksheet/>";
        return parts;
      }),
      "没有写出任何文件：工作簿里的“xl/worksheets/sheet1.xml”含有文档类型声明（DOCTYPE）。电子表格"
      "程序不会写它，为安全起见不读取这个文件\n");
  // The XML declaration names GBK, which is refused before any parsing of the content.
  add(Failure::kNotUtf8,
      entries([] { return Ledger("<?xml version=\"1.0\" encoding=\"GBK\"?><worksheet/>"); }),
      "没有写出任何文件：工作簿里的“xl/worksheets/sheet1.xml”的编码是 GBK，不是 UTF-8。请用电子"
      "表格程序打开它，另存为 .xlsx 后再试\n");
  // Builds deeply nested elements.
  add(Failure::kNestedTooDeep, entries([] {
        std::string tail;
        // 300 nested elements, past the 256-level limit in the message; they are closed again so
        // depth is the only fault.
        for (int i = 0; i < 300; ++i) {
          tail += "<extLst>";
        }
        for (int i = 0; i < 300; ++i) {
          tail += "</extLst>";
        }
        return LedgerEndingWith(tail);
      }),
      "没有写出任何文件：工作簿里的“xl/worksheets/sheet1.xml”的元素嵌套超过了 256 层，不像电子表格"
      "程序保存的文件。请用电子表格程序打开它，另存为 .xlsx 后再试\n");
  // An attribute value of 9u << 20 bytes (9,437,184), more than the 8 MiB markup limit.
  add(Failure::kMarkupTooLong, entries([] {
        return LedgerEndingWith("<extLst x=\"" + std::string(9u << 20, 'a') + "\"/>");
      }),
      "没有写出任何文件：工作簿里的“xl/worksheets/sheet1.xml”有一段超过 8 MiB 的标记（一个标签、"
      "注释或元素），不像电子表格程序保存的文件。请用电子表格程序打开它，另存为 .xlsx 后再试\n");
  // Makes the part too complex to read.
  add(Failure::kPartTooComplex, entries([] {
        std::string tail = "<extLst>";
        // A million distinct element names q0 to q999999, so the names alone push the parser's
        // memory past the 40 MiB in the message.
        for (int i = 0; i < 1'000'000; ++i) {
          tail += "<q" + std::to_string(i) + "/>";
        }
        return LedgerEndingWith(tail + "</extLst>");
      }),
      "没有写出任何文件：工作簿里的“xl/worksheets/sheet1.xml”读下来要用超过 40 MiB 的内存（元素、"
      "属性或命名空间的名称太多，或一个标签太长），不像电子表格程序保存的文件。请用电子表格程序打开"
      "它，另存为 .xlsx 后再试\n");
  // A valid zip whose only entry is a text file, with nothing of a workbook in it.
  add(Failure::kNotAPackageOfItsKind,
      workbook([] { return MakeZip({{.name = "readme.txt", .content = "hello"}}); }),
      "没有写出任何文件：这个 zip 包不是 Excel 工作簿（里面没有工作簿的内容）。请选 .xlsx 或 .xlsm "
      "文件，或在电子表格程序里另存为 .xlsx\n");

  // Workbooks.
  add(Failure::kSheetNotFound, entries([] { return Ledger(); }, {"--sheet", "十二月"}),
      "没有写出任何文件：工作簿里没有名为“十二月”的工作表。工作簿里的工作表：“台账”\n");
  // The second sheet has a chart relationship.
  add(Failure::kNotAWorksheet,
      entries(
          [] {
            // Two sheets, so that --sheet can pick the second.
            WorkbookLayout layout;
            layout.sheets = {{"台账", SheetXml(HeaderRow(1) + Sale(2), "A1:F2")},
                             {"图表", "<chartsheet/>"}};
            auto parts = WorkbookEntries(layout);
            std::string& relationships = PartOf(parts, "xl/_rels/workbook.xml.rels").content;
            // The target of the second sheet's relationship.
            const std::size_t sheet2 = relationships.find("worksheets/sheet2.xml");
            // Searches backwards from that target for the type that ends in /worksheet", assuming
            // the type comes before the target in the same relationship.
            const std::size_t type = relationships.rfind("/worksheet\"", sheet2);
            // 11 is the length of /worksheet" with its closing quote, so only the type's last
            // segment changes to chartsheet.
            relationships.replace(type, 11, "/chartsheet\"");
            return parts;
          },
          {"--sheet", "图表"}),
      "没有写出任何文件：“图表”不是一个工作表（可能是图表），没有可读的单元格\n");
  // The sheet named with --sheet has no part in the package.
  add(Failure::kSheetPartMissing,
      entries(
          [] {
            // Starts from the default one-sheet workbook.
            auto parts = Ledger();
            // Removes the sheet's part but keeps its relationship, so the workbook still names a
            // part that is gone.
            std::erase_if(parts, [](const FixtureEntry& e) { return e.name == kSheetPart; });
            return parts;
          },
          {"--sheet", "台账"}),
      "没有写出任何文件：工作簿里缺少工作表“台账”的内容（“xl/worksheets/sheet1.xml”不在 zip "
      "包里），"
      "文件可能已损坏。请用电子表格程序打开它，另存为 .xlsx 后再试\n");
  // One sheet whose only cell is A1 holding 1, so no header is found within 20 rows.
  add(Failure::kNoSheetWithAHeader,
      entries([] { return Ledger(SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")); }),
      "没有写出任何文件：工作簿里没有一个工作表在前 20 行里有表头（平台类型、短信类型、销售类型、"
      "客户类型、单价、数量）。工作簿里的工作表：“台账”。可以用 --sheet 指定工作表\n");
  // Too many sheets without a header.
  add(Failure::kTooManySheetsToExamine, entries([] {
        WorkbookLayout layout;
        // 1025 empty sheets, one more than the 1024 examined in the message, so the search stops
        // before any header is found.
        for (int i = 1; i <= 1025; ++i) {
          layout.sheets.push_back({"表" + std::to_string(i), SheetXml("", "")});
        }
        return WorkbookEntries(layout);
      }),
      "没有写出任何文件：工作簿里的工作表太多或太大：查看了 1024 个工作表的前几行仍没有找到表头。"
      "请用 --sheet 指定台账所在的工作表\n");
  // The sheet points at the workbook part.
  add(Failure::kSheetPointsAtAListingPart, entries([] {
        auto parts = Ledger();
        std::string& relationships = PartOf(parts, "xl/_rels/workbook.xml.rels").content;
        // 21 is the length of "worksheets/sheet1.xml"; the sheet's target becomes the workbook
        // part itself.
        relationships.replace(relationships.find("worksheets/sheet1.xml"), 21, "workbook.xml");
        return parts;
      }),
      "没有写出任何文件：工作簿已损坏（工作表“台账”指向“xl/"
      "workbook.xml”）。请用电子表格程序打开它，"
      "另存为 .xlsx 后再试\n");
  // The ending shared by the row and cell structure messages below.
  const std::string damaged =
      "，不像电子表格程序保存的文件。请用电子表格程序打开它，另存为 .xlsx "
      "后再试\n";
  // A row number that is not digits.
  add(Failure::kRowBadNumber, entries([] { return LedgerWithRows("<row r=\"二\"/>"); }),
      "没有写出任何文件：工作表“台账”有一行的行号“二”无效" + damaged);
  // A single row that is too long.
  add(Failure::kRowTooLong, entries([] {
        std::string cells;
        // 9000 inline strings of 1024 bytes make over 9,216,000 bytes of text in row 2, past 8 MiB
        // (8,388,608).
        for (int i = 0; i < 9000; ++i) {
          cells += "<c t=\"inlineStr\"><is><t>" + std::string(1024, 'x') + "</t></is></c>";
        }
        // Appended after the sale's own cells.
        return LedgerWithRows(Sale(2, cells));
      }),
      "没有写出任何文件：工作表“台账”的第 2 行超过了 8 MiB" + damaged);
  // One past the 1,048,576 rows a sheet can have.
  add(Failure::kRowPastTheLast, entries([] { return LedgerWithRows("<row r=\"1048577\"/>"); }),
      "没有写出任何文件：工作表“台账”的第 1,048,577 行超出了工作表的 1,048,576 行" + damaged);
  // Row 3 is followed by row 2.
  add(Failure::kRowOutOfOrder, entries([] { return LedgerWithRows(Sale(3) + Sale(2)); }),
      "没有写出任何文件：工作表“台账”的第 2 行不在第 3 行之后" + damaged);
  // A cell whose reference names row 3 inside row 2.
  add(Failure::kCellInAnotherRow,
      entries([] { return LedgerWithRows("<row r=\"2\"><c r=\"A3\"><v>1</v></c></row>"); }),
      "没有写出任何文件：工作表“台账”的第 2 行里有单元格“A3”，它属于第 3 行" + damaged);
  // Letters and digits swapped, so not a cell reference.
  add(Failure::kCellBadReference,
      entries([] { return LedgerWithRows("<row r=\"2\"><c r=\"2A\"><v>1</v></c></row>"); }),
      "没有写出任何文件：工作表“台账”的第 2 行有一个单元格的位置“2A”无效" + damaged);
  // A2 comes after B2 in the same row.
  add(Failure::kCellsOutOfOrder,
      entries([] { return LedgerWithRows("<row r=\"2\"><c r=\"B2\"/><c r=\"A2\"/></row>"); }),
      "没有写出任何文件：工作表“台账”的第 2 行的单元格“A2”不在前一个单元格之后" + damaged);
  // XFD is the last column; the cell after it has no reference, so it falls in the column past
  // XFD.
  add(Failure::kCellPastTheLastColumn,
      entries([] { return LedgerWithRows("<row r=\"2\"><c r=\"XFD2\"/><c/></row>"); }),
      "没有写出任何文件：工作表“台账”的第 2 行的单元格超出了最后一列" + damaged);
  // A cell type that is not one of a worksheet's types.
  add(Failure::kCellUnknownType,
      entries([] { return LedgerWithRows("<row r=\"2\"><c r=\"A2\" t=\"q\"><v>1</v></c></row>"); }),
      "没有写出任何文件：工作表“台账”的第 2 行有一个单元格的类型“q”不是工作表的类型" + damaged);
  // One cell with two <v> values.
  add(Failure::kCellTwoValues,
      entries([] { return LedgerWithRows("<row r=\"2\"><c r=\"A2\"><v>1</v><v>2</v></c></row>"); }),
      "没有写出任何文件：工作表“台账”的第 2 行有一个单元格有两个值（<v>）" + damaged);
  // Index 99 into a workbook with no shared strings.
  add(Failure::kCellMissingSharedString, entries([] {
        return LedgerWithRows("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>99</v></c></row>");
      }),
      "没有写出任何文件：工作表“台账”的第 2 行有一个单元格指向不存在的共享文字" + damaged);
  // A shared-strings part too large to hold.
  add(Failure::kSharedStringsTooLarge, entries([] {
        WorkbookLayout layout;
        layout.sheets = {{"台账", SheetXml(HeaderRow(1) + Sale(2), "A1:F2")}};
        // One real shared string, so the part exists in the layout before its packed form is
        // replaced.
        layout.sharedStrings = {"<t/>"};
        auto parts = WorkbookEntries(layout);
        // 13 million empty <si/> entries repeated in the packed data, enough to pass the 48 MiB in
        // the message.
        PartOf(parts, "xl/sharedStrings.xml").packed = RepeatedPart(
            "<sst xmlns=\"" + std::string(kMainNamespace) + "\">", "<si/>", 13'000'000, "</sst>");
        return parts;
      }),
      "没有写出任何文件：工作簿里的“xl/sharedStrings.xml”的文字（共享文字表）超过了 48 MiB 的内存，"
      "无法处理。这不像一个月的台账：请只把台账留在工作簿里再试\n");
  // One shared string too long.
  add(Failure::kTextTooLong, entries([] {
        WorkbookLayout layout;
        layout.sheets = {{"台账", SheetXml(HeaderRow(1) + Sale(2), "A1:F2")}};
        // One shared string of 9,437,184 bytes, past the 8 MiB limit.
        layout.sharedStrings = {"<t>" + std::string(9u << 20, 'x') + "</t>"};
        return WorkbookEntries(layout);
      }),
      "没有写出任何文件：工作簿里的“xl/sharedStrings.xml”有一个超过 8 MiB 的文字，不像电子表格程序"
      "保存的文件。请用电子表格程序打开它，另存为 .xlsx 后再试\n");
  // No room left for the new columns.
  add(Failure::kNoRoomForColumns, entries([] {
        // The default header row.
        std::string header = HeaderRow(1);
        // A cell in XFD1, the last column, leaves no room on the right for the three new columns.
        header.insert(header.rfind("</row>"), "<c r=\"XFD1\"><v>1</v></c>");
        // An empty dimension, so nothing else disagrees with XFD1.
        return Ledger(SheetXml(header + Sale(2), ""));
      }),
      "没有写出任何文件：工作表“台账”已经用到了第 16384 列（最后一列是 XFD，第 16384 列），右边没有"
      "地方再写 3 列（个提、提示、明细）。请删去右边不用的列，或在表头里留出这几列后再试\n");
  // H2 lies inside G, H and I, the columns the run would write.
  add(Failure::kCellInNewColumn,
      entries([] { return LedgerWithRows(Sale(2, "<c r=\"H2\"><v>5</v></c>")); }),
      "没有写出任何文件：工作表“台账”的 H2 有内容，而它在要写入个提、提示、明细的新列里（从 G1 "
      "起），"
      "写入会盖掉它。请把这一列的内容移开，或在表头里加上个提、提示、明细三列，然后再试\n");
  // A merge that reaches the new columns.
  add(Failure::kMergeInNewColumn, entries([] {
        return LedgerWithRows(Sale(2),
                              "<mergeCells count=\"1\"><mergeCell ref=\"E3:G3\"/></mergeCells>");
      }),
      "没有写出任何文件：工作表“台账”的合并单元格 E3:G3 跨进了要写入个提、提示、明细的新列（从 G1 "
      "起）。请先取消这个合并，或把它移到左边，然后再试\n");
  // A header with 个提 in G and 备注 in H, so the run's column sits at G and H is not an output
  // column.
  const auto withResultColumn = [](const std::string& sales) {
    return Ledger(SheetXml(HeaderRow(1, {"个提", "备注"}) + sales, ""));
  };
  // A shared formula reaching another column.
  add(Failure::kFormulaReachesAnotherColumn, entries([withResultColumn] {
        // A shared formula from G2 over G2:H2, so H2 uses it too.
        return withResultColumn(
            Sale(2,
                 "<c r=\"G2\"><f t=\"shared\" ref=\"G2:H2\" si=\"0\">E2*F2</f><v>1</v></c>"
                 "<c r=\"H2\"><f t=\"shared\" si=\"0\"/><v>1</v></c>"));
      }),
      "没有写出任何文件：工作表“台账”的 G2 的公式（共享公式或数组公式，范围 G2:H2）也用于 "
      "H2，而那一"
      "列不是个提、提示、明细列：G2 写入结果后，那些单元格的公式就不成立了。请在电子表格程序里把 "
      "G2:H2 的公式改为数值（复制后选择性粘贴为数值），然后再试\n");
  // A shared formula reaching a kept row.
  add(Failure::kFormulaReachesKeptRow, entries([withResultColumn] {
        // The formula spans G2:G3, and row 3 is a 合计 row that the run keeps.
        return withResultColumn(
            Sale(2, "<c r=\"G2\"><f t=\"shared\" ref=\"G2:G3\" si=\"0\">E2*F2</f><v>1</v></c>") +
            "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>合计</t></is></c>"
            "<c r=\"G3\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row>");
      }),
      "没有写出任何文件：工作表“台账”的 G2 的公式（共享公式或数组公式）延伸到 G3，而第 3 行不算个提"
      "（合计行或空行）：G2 写入结果后，G3 的公式就不成立了。请在电子表格程序里把 G2 到 G3 的公式改"
      "为数值（复制后选择性粘贴为数值），然后再试\n");

  // The run.
  add(Failure::kDuplicateColumn, csv("单价," + ledger),
      "没有写出任何文件：表头里“单价”有两列（第 1 列和第 6 列），不知道该用哪一列：请删去或改名其中"
      "一列\n");
  // Groups by a column the header lacks.
  add(Failure::kGroupColumnMissing, csv(ledger, {"--group-by", "客户"}),
      "没有写出任何文件：表头里没有“客户”这一列（--group-by 指定的）\n");
  // Too many groups.
  add(
      Failure::kTooManyGroups,
      [](const Scene& scene) {
        std::string text = "合同号," + kHeader;
        // 1,048,575 distinct contract numbers, one more than the 1,048,574 groups in the message.
        for (int i = 0; i < 1'048'575; ++i) {
          text += std::to_string(i) + "," + kSale;
        }
        return std::vector<std::string>{scene.Csv(text), "--group-by", "合同号"};
      },
      "没有写出任何文件：按“合同号”汇总的组超过了 1,048,574 个，汇总表放不下：这一列不像可以汇总的"
      "列。请用 --group-by 选别的列\n");
  // Group names too large in total.
  add(
      Failure::kGroupNamesTooLarge,
      [](const Scene& scene) {
        std::string text = "客户名," + kHeader;
        // 600 names of just over 30,000 bytes add up to more than 18,000,000 bytes, above 16 MiB
        // (16,777,216).
        for (int i = 0; i < 600; ++i) {
          text += std::to_string(i) + std::string(30'000, 'x') + "," + kSale;
        }
        return std::vector<std::string>{scene.Csv(text), "--group-by", "客户名"};
      },
      "没有写出任何文件：按“客户名”汇总时，各组的名称合计超过了 16 "
      "MiB：这一列不像可以汇总的列。请用 "
      "--group-by 选别的列\n");
  // Too many very wide sums.
  add(
      Failure::kTooManyWideSums,
      [](const Scene& scene) {
        // A price of 300 digits makes a 个提 too wide for the fixed-point sums.
        std::string text = "合同号," + kHeader;
        // 1 followed by 299 zeros, a price of 300 digits.
        const std::string price = "1" + std::string(299, '0');
        // 8193 distinct contracts, one more than the 8192 groups in the message.
        for (int i = 0; i < 8193; ++i) {
          text += std::to_string(i) + ",正规,商超,S1,新客户," + price + ",100\r\n";
        }
        return std::vector<std::string>{scene.Csv(text), "--group-by", "合同号"};
      },
      "没有写出任何文件：按“合同号”汇总时，位数极多的个提合计超过了 8192 组，无法处理\n");

  // Anything else: what no input brings about, brought about by the disk.
  add(Failure::kOutOfMemory, csv(ledger), "没有写出任何文件：内存不足\n");
  // The first read reports running out of memory instead of an error code.
  rows.back().faults = {{Call::kRead, 1, Effect::kOutOfMemory}};
  // The most general failure kind.
  add(Failure::kUnexpected, csv(ledger), "没有写出任何文件：fake failure\n");
  // The first read throws, which reaches the catch-all wording.
  rows.back().faults = {{Call::kRead, 1, Effect::kThrow}};
  // Returned by value, so every test run gets its own rows.
  return rows;
}

// The one test: it runs every row, then checks that every failure kind has at least one row.
TEST(Messages, EachFailureIsWordedAsTheTableHasIt) {
  // Filled as rows run; it also counts rows whose expectations fail, since coverage and wording
  // are checked separately.
  std::set<Failure> covered;
  for (const MessageRow& row : Rows()) {
    // Tags each failure with the expected text, so a broken row can be found in the output.
    SCOPED_TRACE(row.text);
    covered.insert(row.kind);
    // Rows without a command are compared against RefusalLine alone; no disk or console is set up
    // for them.
    if (!row.command) {
      EXPECT_EQ(ledger::RefusalLine(row.kind, row.data), row.text);
      continue;
    }
    // Built before standard input is added, because the Scene's constructor resets the whole disk.
    const Scene scene(row.faults);
    // Only rows that read from "-" supply standard input.
    if (!row.standardInput.empty()) {
      // A special file, so it is read like a stream.
      FakeDisk::Get().Add(FakeDisk::kStandardInput, FileType::kSpecial, row.standardInput);
    }
    // The command runs after the reset, so its files land on this row's disk.
    std::vector<std::string> arguments = row.command(scene);
    // Placed first, before the row's own arguments.
    arguments.insert(arguments.begin(), "-q");
    // Catches what the command writes to standard error.
    ledger::CapturedConsole console;
    // The exit code is checked first, separately from the text.
    EXPECT_EQ(ledger::RunLedgerCommand(arguments, console), row.exitCode);
    // A refusal prints only its line, so the whole of standard error must match.
    if (row.exitCode == ledger::kNothingWritten) {
      EXPECT_EQ(console.errors, row.text);
    } else {
      // After a warning the summary follows, so only the start is compared.
      EXPECT_EQ(console.errors.substr(0, row.text.size()), row.text);
    }
  }
  // Walks every value from 0 to kUnexpected, so each kind in that range needs a row.
  for (int kind = 0; kind <= static_cast<int>(Failure::kUnexpected); ++kind) {
    // Names the missing kind by its number.
    EXPECT_TRUE(covered.contains(static_cast<Failure>(kind))) << "no row for failure " << kind;
  }
}

}  // namespace
}  // namespace quorvane::testing
