#include "ledger/command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ledger/files/file_io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvane::ledger {
namespace {

namespace fs = std::filesystem;

class CapturedConsole final : public Console {
 public:
  void Write(std::string_view utf8) override { errors += utf8; }
  void Print(std::string_view utf8) override { printed += utf8; }
  bool IsInteractive() const override { return false; }
  std::string errors;
  std::string printed;
};

const std::string kLedger =
    "\xEF\xBB\xBF日期,平台类型,短信类型,销售类型,客户类型,单价,数量\r\n"
    "2026-11-02,正规,商超,S1,新客户,10,100\r\n";
const std::string kLedgerOutput =
    "\xEF\xBB\xBF日期,平台类型,短信类型,销售类型,客户类型,单价,数量,个提,提示,明细\r\n"
    "2026-11-02,正规,商超,S1,新客户,10,100,299.16,,\r\n";

// Standard input read from a file while the object lives.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(const fs::path& path) {
#ifdef _WIN32
    saved_ = GetStdHandle(STD_INPUT_HANDLE);
    file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    SetStdHandle(STD_INPUT_HANDLE, file_);
#else
    saved_ = dup(STDIN_FILENO);
    const int file = open(path.c_str(), O_RDONLY);
    dup2(file, STDIN_FILENO);
    close(file);
#endif
  }
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;
  ~StandardInputFrom() {
#ifdef _WIN32
    SetStdHandle(STD_INPUT_HANDLE, saved_);
    CloseHandle(file_);
#else
    dup2(saved_, STDIN_FILENO);
    close(saved_);
#endif
  }

 private:
#ifdef _WIN32
  HANDLE saved_;
  HANDLE file_;
#else
  int saved_;
#endif
};

// A folder of its own for each test, named in Chinese like a clerk's, removed afterwards.
class LedgerCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In the test's working folder (the build tree): a Wine prefix made without a home folder
    // has no usable temporary folder.
    folder_ =
        fs::current_path() / PathFromUtf8("账本测试-" + std::to_string(std::random_device()()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, ignored);
    fs::remove_all(folder_, ignored);
  }

  fs::path File(std::string_view utf8Name) const { return folder_ / PathFromUtf8(utf8Name); }

  static void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(Utf8FromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  int Run(std::vector<std::string> arguments) {
    console_.errors.clear();
    console_.printed.clear();
    return RunLedgerCommand(arguments, console_);
  }

  fs::path folder_;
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
    const StandardInputFrom standardInput(File("台账.csv"));
    EXPECT_EQ(Run({"-", "-o", input}), kNothingWritten);
    EXPECT_EQ(ReadFile(File("台账.csv")), kLedger);
  }
  std::error_code linkError;
  fs::create_hard_link(File("台账.csv"), File("链接.csv"), linkError);
  if (!linkError) {
    EXPECT_EQ(Run({input, "-o", Utf8FromPath(File("链接.csv"))}), kNothingWritten);
    EXPECT_EQ(ReadFile(File("台账.csv")), kLedger);
  }
}

TEST_F(LedgerCommandTest, FilesThatCannotBeOpenedOrWrittenAreNamed) {
  EXPECT_EQ(Run({Utf8FromPath(File("没有这个文件.csv"))}), kNothingWritten);
  EXPECT_NE(console_.errors.find("没有这个文件.csv"), std::string::npos) << console_.errors;

  WriteFile(File("台账.csv"), kLedger);
  EXPECT_EQ(
      Run({Utf8FromPath(File("台账.csv")), "-o", Utf8FromPath(File("没有的文件夹") / "结果.csv")}),
      kNothingWritten);
  EXPECT_NE(console_.errors.find("没有写出任何文件"), std::string::npos) << console_.errors;
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"台账.csv"}));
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

}  // namespace
}  // namespace quorvane::ledger
