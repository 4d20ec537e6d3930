#include "ledger/cli/command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ledger/files/file_io.h"
#include "tests/ledger/cli/command_streams.h"
#include "tests/ledger/folder_test.h"
#include "tests/ledger/pipe_reader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace quorvane::ledger {
namespace {

namespace fs = std::filesystem;

const std::string kLedger =
    "\xEF\xBB\xBF日期,平台类型,短信类型,销售类型,客户类型,单价,数量\r\n"
    "2026-11-02,正规,商超,S1,新客户,10,100\r\n";
const std::string kLedgerOutput =
    "\xEF\xBB\xBF日期,平台类型,短信类型,销售类型,客户类型,单价,数量,个提,提示,明细\r\n"
    "2026-11-02,正规,商超,S1,新客户,10,100,299.16,,"
    "正规·商超·S1-S3·新客户：(10 - 0.028) × 100 × 0.3 = 299.16\r\n";

// A ledger with enough rows for several megabytes of output, then a quote never closed.
std::string LedgerThatFailsLate() {
  std::string ledger = kLedger;
  while (ledger.size() < (std::size_t{4} << 20)) {
    ledger += "2026-11-02,正规,商超,S1,新客户,10,100\r\n";
  }
  return ledger + "2026-11-03,正规,\"商超,S1,新客户,10,100\r\n";
}

// A folder of its own for each test, named in Chinese like a clerk's, removed afterwards.
class LedgerCommandTest : public testing::FolderTest {
 protected:
  int Run(std::vector<std::string> arguments) {
    console_.errors.clear();
    console_.printed.clear();
    return RunLedgerCommand(arguments, console_);
  }

  CapturedConsole console_;
};

TEST_F(LedgerCommandTest, WritesBesideTheInputUnderTheNameWith个提) {
  WriteFile(File("销售台账.csv"), kLedger);
  EXPECT_EQ(Run({Utf8FromPath(File("销售台账.csv"))}), kAllRowsComputed);
  EXPECT_EQ(ReadFile(File("销售台账.个提.csv")), kLedgerOutput);
  EXPECT_EQ(ReadFile(File("销售台账.csv")), kLedger);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"销售台账.csv", "销售台账.个提.csv"}));
  EXPECT_NE(console_.errors.find("读取 1 行：算出 1 行，带提示 0 行"), std::string::npos)
      << console_.errors;
  EXPECT_NE(console_.errors.find("销售台账.个提.csv"), std::string::npos);
}

TEST_F(LedgerCommandTest, ExitCodeTellsWhetherEveryRowWasComputed) {
  WriteFile(File("a.csv"), kLedger + "2026-11-03,正规,,S1,新客户,10,100\r\n");
  EXPECT_EQ(Run({Utf8FromPath(File("a.csv")), "-o", Utf8FromPath(File("结果.csv"))}),
            kSomeRowsHaveMessages);
  EXPECT_NE(ReadFile(File("结果.csv")).find("短信类型选择错误"), std::string::npos);
  EXPECT_NE(console_.errors.find("带提示 1 行（第 3 行）"), std::string::npos) << console_.errors;
}

TEST_F(LedgerCommandTest, AFailedRunLeavesNoFileAndAnEarlierOutputUntouched) {
  WriteFile(File("台账.csv"), kLedger + "2026-11-03,正规,\"商超,S1,新客户,10,100\r\n");
  WriteFile(File("台账.个提.csv"), "earlier output");
  EXPECT_EQ(Run({Utf8FromPath(File("台账.csv"))}), kNothingWritten);
  EXPECT_NE(console_.errors.find("第 3 行"), std::string::npos) << console_.errors;
  EXPECT_EQ(ReadFile(File("台账.个提.csv")), "earlier output");
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"台账.csv", "台账.个提.csv"}));

  WriteFile(File("缺列.csv"), "日期,单价\r\n1,2\r\n");
  EXPECT_EQ(Run({Utf8FromPath(File("缺列.csv"))}), kNothingWritten);
  EXPECT_NE(console_.errors.find("没有表头"), std::string::npos) << console_.errors;
  EXPECT_FALSE(fs::exists(File("缺列.个提.csv")));
}

// A ledger with salespeople: its totals beside the output, named after it, and the pair as
// near to both-or-neither as renames allow.
TEST_F(LedgerCommandTest, TheTotalsComeWithTheOutputOrNotAtAll) {
  const std::string ledger =
      "\xEF\xBB\xBF销售员,平台类型,短信类型,销售类型,客户类型,单价,数量\r\n"
      "林子墨,正规,商超,S1,新客户,10,100\r\n";
  const std::string totals =
      "\xEF\xBB\xBF销售员,算出行数,带提示行数,个提合计\r\n林子墨,1,0,299.16\r\n合计,1,0,299.16\r\n";
  WriteFile(File("台账.csv"), ledger);
  const std::string input = Utf8FromPath(File("台账.csv"));
  EXPECT_EQ(Run({input}), kAllRowsComputed) << console_.errors;
  EXPECT_EQ(ReadFile(File("台账.个提.汇总.csv")), totals);
  EXPECT_NE(console_.errors.find("按“销售员”汇总 1 组，个提合计 299.16"), std::string::npos)
      << console_.errors;
  EXPECT_NE(console_.errors.find("汇总：" + Utf8FromPath(File("台账.个提.汇总.csv"))),
            std::string::npos)
      << console_.errors;
  const std::string output = ReadFile(File("台账.个提.csv"));

  // A run that fails at the last row, or whose totals cannot be written, leaves the earlier
  // pair as it was and no file of its own. The totals file is opened as soon as the header
  // shows that there will be totals: one that cannot be written is said before any row is read.
  WriteFile(File("台账.csv"), ledger + "林子墨,正规,\"商超\r\n");
  EXPECT_EQ(Run({input}), kNothingWritten);
  EXPECT_NE(console_.errors.find("第 3 行"), std::string::npos) << console_.errors;
  EXPECT_EQ(Run({input, "--totals", Utf8FromPath(File("没有的文件夹") / "汇总.csv")}),
            kNothingWritten);
  EXPECT_NE(console_.errors.find("没有的文件夹"), std::string::npos) << console_.errors;
  WriteFile(File("台账.csv"), ledger + "周晓岚,正规,商超,S1,新客户,1,1\r\n");
  EXPECT_EQ(ReadFile(File("台账.个提.csv")), output);
  EXPECT_EQ(ReadFile(File("台账.个提.汇总.csv")), totals);
  EXPECT_EQ(FileNames(),
            (std::vector<std::string>{"台账.csv", "台账.个提.csv", "台账.个提.汇总.csv"}));

  // Named by --totals, never the input or the output.
  EXPECT_EQ(Run({input, "--totals", Utf8FromPath(File("各人.csv"))}), kAllRowsComputed);
  EXPECT_NE(ReadFile(File("各人.csv")).find("周晓岚,1,0,0.2916"), std::string::npos);
  EXPECT_EQ(Run({input, "--totals", input}), kNothingWritten);
  EXPECT_EQ(Run({input, "-o", Utf8FromPath(File("结果.csv")), "--totals",
                 Utf8FromPath(folder_ / "." / PathFromUtf8("结果.csv"))}),
            kNothingWritten);
  EXPECT_NE(console_.errors.find("汇总文件不能和输出文件是同一个文件"), std::string::npos)
      << console_.errors;
  EXPECT_EQ(ReadFile(File("台账.csv")), ledger + "周晓岚,正规,商超,S1,新客户,1,1\r\n");
  EXPECT_FALSE(fs::exists(File("结果.csv")));
}

// The totals' options say what they did: the summary names the column the totals are grouped
// by; --totals over a ledger without that column says that there are none and why; --totals
// with a workbook, whose totals are a sheet of its own, is refused.
TEST_F(LedgerCommandTest, TheTotalsOptionsSayWhatTheyDid) {
  WriteFile(File("台账.csv"), kLedger);
  const std::string input = Utf8FromPath(File("台账.csv"));
  EXPECT_EQ(Run({input, "--group-by", "日期"}), kAllRowsComputed);
  EXPECT_NE(console_.errors.find("按“日期”汇总 1 组，个提合计 299.16"), std::string::npos)
      << console_.errors;
  EXPECT_EQ(console_.errors.find("销售员"), std::string::npos) << console_.errors;

  EXPECT_EQ(Run({input, "--totals", Utf8FromPath(File("汇总.csv"))}), kAllRowsComputed);
  EXPECT_NE(console_.errors.find(
                "没有汇总：表头里没有“销售员”这一列，无法分组（--totals 的文件没有写出）"),
            std::string::npos)
      << console_.errors;
  EXPECT_FALSE(fs::exists(File("汇总.csv")));

  WriteFile(File("台账.xlsx"), std::string("PK\x03\x04 rest of a package", 25));
  EXPECT_EQ(Run({Utf8FromPath(File("台账.xlsx")), "--totals", Utf8FromPath(File("汇总.csv"))}),
            kNothingWritten);
  EXPECT_NE(console_.errors.find("工作簿的汇总写在它自己的“汇总”工作表里，不另写文件：--totals "
                                 "只用于 CSV 台账"),
            std::string::npos)
      << console_.errors;
  EXPECT_FALSE(fs::exists(File("台账.个提.xlsx")));
  EXPECT_FALSE(fs::exists(File("汇总.csv")));
}

// A workbook is read from its end and written with a look back: not through standard input or
// output. Totals that have nowhere to go are said to be missing.
TEST_F(LedgerCommandTest, StandardInputAndOutputAreForCsv) {
  const std::string workbook("PK\x03\x04 rest of a package", 25);
  WriteFile(File("台账.xlsx"), workbook);
  {
    const RedirectedStream standardInput(RedirectedStream::kInput, File("台账.xlsx"));
    EXPECT_EQ(Run({"-", "-o", Utf8FromPath(File("结果.xlsx"))}), kNothingWritten);
    EXPECT_NE(console_.errors.find("工作簿不能从标准输入读取"), std::string::npos)
        << console_.errors;
  }
  EXPECT_EQ(Run({Utf8FromPath(File("台账.xlsx")), "-o", "-"}), kNothingWritten);
  EXPECT_NE(console_.errors.find("工作簿不能写到标准输出"), std::string::npos) << console_.errors;
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"台账.xlsx"}));

  WriteFile(File("台账.csv"),
            "销售员,平台类型,短信类型,销售类型,客户类型,单价,数量\r\n林子墨,正规,商超,S1,新客户,10,"
            "100\r\n");
  const RedirectedStream standardOutput(RedirectedStream::kOutput, File("标准输出.csv"));
  EXPECT_EQ(Run({Utf8FromPath(File("台账.csv")), "-o", "-"}), kAllRowsComputed);
  EXPECT_NE(console_.errors.find("按“销售员”汇总 1 组，个提合计 299.16（没有写出汇总"),
            std::string::npos)
      << console_.errors;
}

TEST_F(LedgerCommandTest, TheInputIsNeverTheOutput) {
  WriteFile(File("台账.csv"), kLedger);
  const std::string input = Utf8FromPath(File("台账.csv"));
  const std::string sameFileOtherName = Utf8FromPath(folder_ / "." / PathFromUtf8("台账.csv"));
  for (const std::string& output : {input, sameFileOtherName}) {
    EXPECT_EQ(Run({input, "-o", output}), kNothingWritten) << output;
    EXPECT_NE(console_.errors.find("输出文件不能是输入文件本身"), std::string::npos);
    EXPECT_EQ(ReadFile(File("台账.csv")), kLedger);
  }
  {
    // Standard input redirected from the ledger, and the ledger named as the output.
    const RedirectedStream standardInput(RedirectedStream::kInput, File("台账.csv"));
    EXPECT_EQ(Run({"-", "-o", input}), kNothingWritten);
    EXPECT_EQ(ReadFile(File("台账.csv")), kLedger);
  }
  std::error_code linkError;
  fs::create_hard_link(File("台账.csv"), File("链接.csv"), linkError);
  if (!linkError) {
    EXPECT_EQ(Run({input, "-o", Utf8FromPath(File("链接.csv"))}), kNothingWritten);
    EXPECT_EQ(ReadFile(File("台账.csv")), kLedger);
  }
  {
    // Standard output appending to the ledger, `-o - >> 台账.csv`: the ledger would grow for as
    // long as it is read.
    const RedirectedStream standardOutput(RedirectedStream::kOutput, File("台账.csv"));
    EXPECT_EQ(Run({input, "-o", "-"}), kNothingWritten);
    EXPECT_NE(console_.errors.find("标准输出就是输入文件本身"), std::string::npos)
        << console_.errors;
#ifndef _WIN32
    EXPECT_EQ(Run({input, "-o", "/dev/fd/1"}), kNothingWritten);
    EXPECT_NE(console_.errors.find("输出文件不能是输入文件本身"), std::string::npos)
        << console_.errors;
#endif
  }
  EXPECT_EQ(ReadFile(File("台账.csv")), kLedger);
}

TEST_F(LedgerCommandTest, FilesThatCannotBeOpenedOrWrittenAreNamedWithTheReason) {
  WriteFile(File("台账.csv"), kLedger);
  const std::string input = Utf8FromPath(File("台账.csv"));
  const std::string missingFolderOutput = Utf8FromPath(File("没有的文件夹") / "结果.csv");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{Utf8FromPath(File("没有这个文件.csv"))},
       "没有写出任何文件：无法打开输入文件“" + Utf8FromPath(File("没有这个文件.csv")) +
           "”：文件不存在（"},
      {{input, "-o", missingFolderOutput},
       "没有写出任何文件：无法写出“" + missingFolderOutput + "”：文件夹不存在（"},
      {{input, "-o", Utf8FromPath(folder_)},
       "没有写出任何文件：无法写出“" + Utf8FromPath(folder_) + "”：这是一个文件夹"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments), kNothingWritten);
    EXPECT_EQ(console_.errors.rfind(c.message, 0), 0u) << console_.errors;
    // The temporary file is the program's business, never the user's.
    EXPECT_EQ(console_.errors.find(".quorvane-ledger"), std::string::npos) << console_.errors;
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"台账.csv"}));
  }
}

TEST_F(LedgerCommandTest, AnOutputNameNearTheLimitWorks) {
  // 250 characters: the temporary file beside it must not need more than the 255 allowed.
  const std::string name = std::string(246, 'a') + ".csv";
  WriteFile(File("台账.csv"), kLedger);
  EXPECT_EQ(Run({Utf8FromPath(File("台账.csv")), "-o", Utf8FromPath(File(name))}), kAllRowsComputed)
      << console_.errors;
  EXPECT_EQ(ReadFile(File(name)), kLedgerOutput);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{name, "台账.csv"}));
}

TEST_F(LedgerCommandTest, RowsAlreadyWrittenDirectlyMakeTheOutputIncomplete) {
  WriteFile(File("晚.csv"), LedgerThatFailsLate());
  WriteFile(File("早.csv"), kLedger + "2026-11-03,正规,\"商超,S1,新客户,10,100\r\n");
  {
    const RedirectedStream standardOutput(RedirectedStream::kOutput, File("标准输出.csv"));
    // Rows went out before the error: they cannot be taken back.
    EXPECT_EQ(Run({Utf8FromPath(File("晚.csv")), "-o", "-"}), kNothingWritten);
    EXPECT_EQ(console_.errors.rfind("输出不完整：", 0), 0u) << console_.errors;
    // The error came before anything went out.
    EXPECT_EQ(Run({Utf8FromPath(File("早.csv")), "-o", "-"}), kNothingWritten);
    EXPECT_EQ(console_.errors.rfind("没有写出任何文件：", 0), 0u) << console_.errors;
  }
  EXPECT_EQ(ReadFile(File("标准输出.csv")).rfind(kLedgerOutput, 0), 0u);
#ifndef _WIN32
  // A device is written directly too (as root, which may make a device node).
  if (mknod(File("设备").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(Run({Utf8FromPath(File("晚.csv")), "-o", Utf8FromPath(File("设备"))}),
              kNothingWritten);
    EXPECT_EQ(console_.errors.rfind("输出不完整：", 0), 0u) << console_.errors;
  }
#endif
}

TEST_F(LedgerCommandTest, UsageVersionAndBadArguments) {
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(console_.printed, "2.0.0.0\n");
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(console_.printed.find("用法：quorvane-ledger"), std::string::npos);
  EXPECT_NE(console_.printed.find("例子"), std::string::npos);
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{},
                                             {"a.csv", "b.csv"},
                                             {"--encoding", "big5", "a.csv"},
                                             {"a.csv", "-o"},
                                             {"--frobnicate", "a.csv"}}) {
    EXPECT_EQ(Run(arguments), kNothingWritten);
    EXPECT_NE(console_.errors.find("--help"), std::string::npos) << console_.errors;
  }
}

TEST_F(LedgerCommandTest, TheEncodingCanBeChosen) {
  // A UTF-8 file read as GBK, as the option says, finds none of its column names.
  const std::string both =
      "平台类型,短信类型,销售类型,客户类型,单价,数量\n正规,商超,S1,新客户,10,1\n";
  WriteFile(File("台账.csv"), both);
  EXPECT_EQ(Run({"--encoding", "gbk", Utf8FromPath(File("台账.csv"))}), kNothingWritten);
  EXPECT_NE(console_.errors.find("没有表头"), std::string::npos);
  EXPECT_EQ(Run({"--encoding", "utf-8", Utf8FromPath(File("台账.csv"))}), kAllRowsComputed);
}

#ifndef _WIN32
TEST_F(LedgerCommandTest, AnEarlierOutputKeepsItsPermissions) {
  WriteFile(File("台账.csv"), kLedger);
  const std::string input = Utf8FromPath(File("台账.csv"));
  const fs::path output = File("结果.csv");
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0444)}) {
    WriteFile(output, "earlier");
    fs::permissions(output, mode);
    EXPECT_EQ(Run({input, "-o", Utf8FromPath(output)}), kAllRowsComputed) << console_.errors;
    EXPECT_EQ(ReadFile(output), kLedgerOutput);
    EXPECT_EQ(fs::status(output).permissions(), mode);
  }
  // A new output is made as any new file: 0666 less the umask.
  fs::remove(output);
  const mode_t mask = umask(022);
  EXPECT_EQ(Run({input, "-o", Utf8FromPath(output)}), kAllRowsComputed);
  umask(mask);
  EXPECT_EQ(fs::status(output).permissions(), fs::perms(0644));
  // Root keeps another user's output theirs.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(output.c_str(), 65534, 65534), 0);
    EXPECT_EQ(Run({input, "-o", Utf8FromPath(output)}), kAllRowsComputed);
    struct stat status {};
    ASSERT_EQ(stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
}

TEST_F(LedgerCommandTest, SpecialFilesAndLinksAreWrittenWhereTheyLead) {
  WriteFile(File("台账.csv"), kLedger);
  const std::string input = Utf8FromPath(File("台账.csv"));
  const auto run = [&](const fs::path& output) {
    EXPECT_EQ(Run({input, "-o", Utf8FromPath(output)}), kAllRowsComputed)
        << Utf8FromPath(output) << ": " << console_.errors;
  };
  {
    // A FIFO: another program reads the output as it comes.
    testing::PipeReader reader(File("管道"));
    run(File("管道"));
    EXPECT_EQ(reader.Join(), kLedgerOutput);
    EXPECT_EQ(fs::symlink_status(File("管道")).type(), fs::file_type::fifo);
  }
  // A device node (as root): a null device of the folder's own, never the system's.
  if (mknod(File("设备").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    run(File("设备"));
    EXPECT_EQ(fs::symlink_status(File("设备")).type(), fs::file_type::character);
  }
  // A link to a file: the file is replaced with its permissions, the link stays. (Longer than
  // the output, so that writing through the link without replacing the file shows.)
  WriteFile(File("实际.csv"), std::string(1000, 'x'));
  fs::permissions(File("实际.csv"), fs::perms(0640));
  fs::create_symlink("实际.csv", File("链接.csv"));
  run(File("链接.csv"));
  EXPECT_TRUE(fs::is_symlink(File("链接.csv")));
  EXPECT_EQ(ReadFile(File("实际.csv")), kLedgerOutput);
  EXPECT_EQ(fs::status(File("实际.csv")).permissions(), fs::perms(0640));
  // A link to nothing yet: the file it names is made.
  fs::create_symlink("新.csv", File("悬空.csv"));
  run(File("悬空.csv"));
  EXPECT_TRUE(fs::is_symlink(File("悬空.csv")));
  EXPECT_EQ(ReadFile(File("新.csv")), kLedgerOutput);
  // A link to the program's own standard output: standard output as the caller opened it.
  fs::create_symlink("/proc/self/fd/1", File("标准输出链接"));
  WriteFile(File("标准输出.csv"), "earlier\n");
  {
    const RedirectedStream standardOutput(RedirectedStream::kOutput, File("标准输出.csv"));
    run(File("标准输出链接"));
  }
  EXPECT_TRUE(fs::is_symlink(File("标准输出链接")));
  EXPECT_EQ(ReadFile(File("标准输出.csv")), "earlier\n" + kLedgerOutput);

  for (const std::string& name : FileNames()) {
    EXPECT_EQ(name.find(".quorvane-ledger"), std::string::npos) << name;
  }
}
#else
TEST_F(LedgerCommandTest, AnEarlierOutputKeepsItsAttributes) {
  WriteFile(File("台账.csv"), kLedger);
  const std::string input = Utf8FromPath(File("台账.csv"));
  const fs::path output = File("结果.csv");
  WriteFile(output, "earlier");
  ASSERT_TRUE(SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(Run({input, "-o", Utf8FromPath(output)}), kAllRowsComputed) << console_.errors;
  EXPECT_EQ(ReadFile(output), kLedgerOutput);
  EXPECT_EQ(GetFileAttributesW(output.c_str()) & ~FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});

  // A read-only output is refused, as Windows refuses to replace it, and said why.
  ASSERT_TRUE(SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Run({input, "-o", Utf8FromPath(output)}), kNothingWritten);
  EXPECT_EQ(console_.errors.rfind(
                "没有写出任何文件：无法写出“" + Utf8FromPath(output) + "”：文件是只读的（", 0),
            0u)
      << console_.errors;
  SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFile(output), kLedgerOutput);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"台账.csv", "结果.csv"}));
}

TEST_F(LedgerCommandTest, DevicesAndPipesAreWrittenAsTheyAre) {
  WriteFile(File("台账.csv"), kLedger);
  const std::string input = Utf8FromPath(File("台账.csv"));
  EXPECT_EQ(Run({input, "-o", "NUL"}), kAllRowsComputed) << console_.errors;

  // A named pipe that another program reads.
  testing::PipeReader reader(L"quorvane-ledger-test-" + std::to_wstring(GetCurrentProcessId()));
  EXPECT_EQ(Run({input, "-o", Utf8FromPath(reader.path())}), kAllRowsComputed) << console_.errors;
  EXPECT_EQ(reader.Join(), kLedgerOutput);
}
#endif

}  // namespace
}  // namespace quorvane::ledger
