// The real quorvane-ledger.exe, started as a clerk starts it: on ledgers with Chinese file
// names, in both encodings, compared byte for byte with what the window gives for each row.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The build passes Unix paths; under Wine they are reached through drive Z:.
fs::path FromBuild(std::wstring_view unixPath) {
  std::wstring path = L"Z:";
  for (const wchar_t c : unixPath) {
    path.push_back(c == L'/' ? L'\\' : c);
  }
  return path;
}

const fs::path kLedgerExe = FromBuild(L"" QUORVANE_LEDGER_EXE);
const fs::path kSourceDir = FromBuild(L"" QUORVANE_SOURCE_DIR);
// Where the workbook run leaves its input and output for the checks that follow it.
const fs::path kWorkbookRunDir = FromBuild(L"" QUORVANE_WORKBOOK_RUN_DIR);

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  HANDLE get() const { return handle_; }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

Handle InheritableFile(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  // Shared for deletion too: a helper process that Wine starts for a console program inherits
  // the handles and may hold them a moment after the program has ended.
  return Handle(CreateFileW(path.c_str(), access,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

class LedgerExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In the test's working folder (the build tree): a Wine prefix made without a home folder
    // has no usable temporary folder.
    folder_ = fs::current_path() / (L"台账测试-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code error;
    for (int attempt = 0; attempt < 100 && (fs::remove_all(folder_, error), error); ++attempt) {
      Sleep(100);
    }
  }

  // Runs the program with the arguments, standard input from `input` (or nothing), and
  // standard output and error into files; returns the exit code.
  DWORD Run(const std::vector<std::wstring>& arguments, const fs::path& input = L"NUL") {
    const Handle in = InheritableFile(input, GENERIC_READ, OPEN_EXISTING);
    return Wait(Start(arguments, in.get()));
  }

  // Starts the program as Run does, with standard input from `in` (inheritable); returns the
  // process, none when it could not be started.
  Handle Start(const std::vector<std::wstring>& arguments, HANDLE in) {
    std::wstring commandLine = L"\"" + kLedgerExe.native() + L"\"";
    for (const std::wstring& argument : arguments) {
      commandLine += L" \"" + argument + L"\"";
    }
    const Handle out = InheritableFile(folder_ / L"stdout.txt", GENERIC_WRITE, CREATE_ALWAYS);
    const Handle err = InheritableFile(folder_ / L"stderr.txt", GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(kLedgerExe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW, nullptr, folder_.c_str(), &startup, &process)) {
      ADD_FAILURE() << "cannot start " << kLedgerExe.string() << ": " << GetLastError();
      return Handle();
    }
    CloseHandle(process.hThread);
    return Handle(process.hProcess);
  }

  // Waits for a process that Start started to end; returns its exit code.
  static DWORD Wait(const Handle& program) {
    if (program.get() == nullptr) {
      return 255;
    }
    if (WaitForSingleObject(program.get(), 60'000) != WAIT_OBJECT_0) {
      TerminateProcess(program.get(), 255);
      ADD_FAILURE() << "the program did not end";
    }
    DWORD exitCode = 255;
    GetExitCodeProcess(program.get(), &exitCode);
    return exitCode;
  }

  std::string Output() const { return ReadFile(folder_ / L"stdout.txt"); }
  std::string Errors() const { return ReadFile(folder_ / L"stderr.txt"); }

  // The files of the folder apart from the captured streams.
  std::vector<std::wstring> Files() const {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::wstring name = entry.path().filename().native();
      if (name != L"stdout.txt" && name != L"stderr.txt") {
        names.push_back(name);
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

TEST_F(LedgerExeTest, LedgersWithChineseNamesInBothEncodings) {
  const struct {
    fs::path source;
    fs::path expected;
    std::wstring name;
    std::wstring outputName;
  } cases[] = {
      {kSourceDir / L"tests/ledger/data/ledger-gbk.csv",
       kSourceDir / L"tests/ledger/data/ledger-gbk.expected.csv", L"销售台账.csv",
       L"销售台账.个提.csv"},
      {kSourceDir / L"ledger/example/销售台账.csv",
       kSourceDir / L"tests/ledger/data/ledger-utf8.expected.csv", L"十一月 台账.csv",
       L"十一月 台账.个提.csv"},
  };
  for (const auto& c : cases) {
    const std::string input = ReadFile(c.source);
    ASSERT_FALSE(input.empty()) << c.source.string();
    WriteFile(folder_ / c.name, input);
    EXPECT_EQ(Run({(folder_ / c.name).native()}), 1u) << Errors();
    EXPECT_EQ(ReadFile(folder_ / c.outputName), ReadFile(c.expected));
    EXPECT_EQ(ReadFile(folder_ / c.name), input);
    // The summary, in UTF-8 since standard error is a file here.
    EXPECT_NE(Errors().find("读取 18 行：算出 15 行，带提示 3 行（第 15、16、17 行）"),
              std::string::npos)
        << Errors();
  }
}

TEST_F(LedgerExeTest, ExitCodesAndNoFileLeftByAFailingRun) {
  const std::string good =
      "平台类型,短信类型,销售类型,客户类型,单价,数量\r\n正规,商超,S1,新客户,10,100\r\n";
  WriteFile(folder_ / L"好.csv", good);
  EXPECT_EQ(Run({L"好.csv", L"-o", L"结果.csv"}), 0u) << Errors();
  EXPECT_EQ(ReadFile(folder_ / L"结果.csv"),
            "平台类型,短信类型,销售类型,客户类型,单价,数量,个提,提示,明细\r\n"
            "正规,商超,S1,新客户,10,100,299.16,,正规·商超·S1-S3·新客户：(10 - 0.028) × 100 × "
            "0.3 = 299.16\r\n");

  // A quote never closed: nothing written, the earlier output as it was.
  WriteFile(folder_ / L"坏.csv", good + "正规,\"商超,S1,新客户,10,100\r\n");
  WriteFile(folder_ / L"坏.个提.csv", "earlier");
  EXPECT_EQ(Run({L"坏.csv"}), 2u);
  EXPECT_NE(Errors().find("第 3 行"), std::string::npos) << Errors();
  EXPECT_EQ(ReadFile(folder_ / L"坏.个提.csv"), "earlier");

  // The input itself as the output is refused, as that (the run's own reading of it is not
  // taken for another program holding it open).
  EXPECT_EQ(Run({L"好.csv", L"-o", (folder_ / L"好.csv").native()}), 2u);
  EXPECT_NE(Errors().find("输出文件不能是输入文件本身"), std::string::npos) << Errors();
  EXPECT_EQ(ReadFile(folder_ / L"好.csv"), good);

  EXPECT_EQ(Files(),
            (std::vector<std::wstring>{L"坏.csv", L"坏.个提.csv", L"好.csv", L"结果.csv"}));
}

// A workbook saved by LibreOffice Calc, under a Chinese name with a space: the output appears
// beside it and the input is left as it was. Input and output are kept in kWorkbookRunDir,
// where the native checkers read them back (check_workbook.py, check_package.py: see
// CMakeLists.txt).
TEST_F(LedgerExeTest, WorkbookWithAChineseName) {
  const std::string input = ReadFile(kSourceDir / L"tests/ledger/fixtures/ledger-libreoffice.xlsx");
  ASSERT_FALSE(input.empty());
  std::error_code ignored;
  fs::remove_all(kWorkbookRunDir, ignored);
  const fs::path book = folder_ / L"十一月 台账.xlsx";
  const fs::path output = folder_ / L"十一月 台账.个提.xlsx";
  WriteFile(book, input);
  // One row has no 客户类型: the output is written and that row carries a message.
  EXPECT_EQ(Run({book.native()}), 1u) << Errors();
  EXPECT_EQ(ReadFile(output).substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(ReadFile(book), input);
  EXPECT_EQ(Files(), (std::vector<std::wstring>{L"十一月 台账.xlsx", L"十一月 台账.个提.xlsx"}));
  fs::create_directories(kWorkbookRunDir);
  fs::copy_file(book, kWorkbookRunDir / book.filename());
  fs::copy_file(output, kWorkbookRunDir / output.filename(), ignored);
}

// A spreadsheet holds the workbook it shows open for reading and writing, sharing only reading:
// an earlier output (or totals file) held so cannot be replaced. The run is refused before it
// reads a single row (the CSV ledger's broken third row is never reached), named as the user
// named it, and everything is left as it was.
TEST_F(LedgerExeTest, AnOutputOpenInASpreadsheetIsRefusedBeforeAnyRowIsRead) {
  const std::string workbook =
      ReadFile(kSourceDir / L"tests/ledger/fixtures/ledger-libreoffice.xlsx");
  ASSERT_FALSE(workbook.empty());
  const std::string brokenCsv =
      "平台类型,短信类型,销售类型,客户类型,单价,数量,销售员\r\n"
      "正规,商超,S1,新客户,10,100,张三\r\n"
      "正规,\"商超,S1,新客户,10,100,李四\r\n";
  const struct {
    std::wstring input;
    const std::string& bytes;
    std::vector<std::wstring> arguments;
    std::vector<std::wstring> earlier;  // earlier outputs, the last one held open
    std::string held;                   // as the user named it
  } cases[] = {
      {L"十一月.xlsx", workbook, {L"十一月.xlsx"}, {L"十一月.个提.xlsx"}, "十一月.个提.xlsx"},
      {L"台账.csv", brokenCsv, {L"台账.csv", L"-o", L"结果.csv"}, {L"结果.csv"}, "结果.csv"},
      {L"台账.csv",
       brokenCsv,
       {L"台账.csv"},
       {L"台账.个提.csv", L"台账.个提.汇总.csv"},
       "台账.个提.汇总.csv"},
  };
  for (const auto& c : cases) {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      fs::remove_all(entry.path());
    }
    WriteFile(folder_ / c.input, c.bytes);
    std::vector<std::wstring> expectedFiles{c.input};
    for (const std::wstring& earlier : c.earlier) {
      WriteFile(folder_ / earlier, "earlier");
      expectedFiles.push_back(earlier);
    }
    std::sort(expectedFiles.begin(), expectedFiles.end());
    Handle spreadsheet(CreateFileW((folder_ / c.earlier.back()).c_str(),
                                   GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(spreadsheet.get(), INVALID_HANDLE_VALUE) << GetLastError();

    EXPECT_EQ(Run(c.arguments), 2u) << c.held;
    EXPECT_EQ(Errors(), "没有写出任何文件：无法写出“" + c.held +
                            "”：文件正被另一个程序打开（可能是电子表格程序），请先关闭它再试\n");
    spreadsheet.Close();
    for (const std::wstring& earlier : c.earlier) {
      EXPECT_EQ(ReadFile(folder_ / earlier), "earlier") << c.held;
    }
    EXPECT_EQ(ReadFile(folder_ / c.input), c.bytes) << c.held;
    EXPECT_EQ(Files(), expectedFiles) << c.held;
  }
}

// A program that shares the file fully is no reason to refuse the run: a spreadsheet showing it
// read-only, or any program that lets it be deleted. Under Wine no file that is open can be
// replaced, whatever its sharing (MoveFileEx says access denied), so the holders let go once the
// run is past its checks: the ledger comes through a pipe, more of it than the first look for
// its header, and the run is seen to have opened both its outputs while it waits for the rest.
TEST_F(LedgerExeTest, AnOutputOpenWithFullSharingIsNotRefused) {
  std::string ledger = "平台类型,短信类型,销售类型,客户类型,单价,数量,销售员\r\n";
  while (ledger.size() < (std::size_t{2} << 20)) {
    ledger += "正规,商超,S1,新客户,10,100,张三\r\n正规,商超,S1,老客户,12,50,李四\r\n";
  }
  // What the same ledger gives from a file, with nothing held open.
  WriteFile(folder_ / L"参照.csv", ledger);
  ASSERT_EQ(Run({L"参照.csv"}), 0u) << Errors();

  const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  WriteFile(folder_ / L"结果.csv", "earlier");
  WriteFile(folder_ / L"结果.汇总.csv", "earlier");
  Handle reader(CreateFileW((folder_ / L"结果.csv").c_str(), GENERIC_READ, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  Handle writer(CreateFileW((folder_ / L"结果.汇总.csv").c_str(), GENERIC_READ | GENERIC_WRITE,
                            kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(reader.get(), INVALID_HANDLE_VALUE);
  ASSERT_NE(writer.get(), INVALID_HANDLE_VALUE);

  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  Handle in(readEnd);
  Handle pipe(writeEnd);
  SetHandleInformation(pipe.get(), HANDLE_FLAG_INHERIT, 0);
  const Handle program = Start({L"-", L"-o", L"结果.csv"}, in.get());
  ASSERT_NE(program.get(), nullptr);
  in.Close();  // the program's alone, so that the writing below ends if the program does
  DWORD written = 0;
  ::WriteFile(pipe.get(), ledger.data(), static_cast<DWORD>(ledger.size()), &written, nullptr);
  // The temporary files of the ledger and of its totals, in that order.
  const std::wstring temporary =
      L".quorvane-ledger." + std::to_wstring(GetProcessId(program.get()));
  const ULONGLONG deadline = GetTickCount64() + 30'000;
  std::error_code error;
  while (!fs::exists(folder_ / (temporary + L".0.tmp"), error) ||
         !fs::exists(folder_ / (temporary + L".1.tmp"), error)) {
    if (WaitForSingleObject(program.get(), 0) == WAIT_OBJECT_0 || GetTickCount64() > deadline) {
      ADD_FAILURE() << "the run did not open its outputs: " << Errors();
      break;
    }
    Sleep(20);
  }
  reader.Close();
  writer.Close();
  pipe.Close();
  EXPECT_EQ(Wait(program), 0u) << Errors();
  // Compared whole, without printing megabytes when they differ.
  EXPECT_TRUE(ReadFile(folder_ / L"结果.csv") == ReadFile(folder_ / L"参照.个提.csv"));
  EXPECT_TRUE(ReadFile(folder_ / L"结果.汇总.csv") == ReadFile(folder_ / L"参照.个提.汇总.csv"));
  EXPECT_EQ(Files(),
            (std::vector<std::wstring>{L"参照.csv", L"参照.个提.csv", L"参照.个提.汇总.csv",
                                       L"结果.csv", L"结果.汇总.csv"}));
}

TEST_F(LedgerExeTest, StandardInputToStandardOutputAndTheVersion) {
  WriteFile(folder_ / L"in.csv", ReadFile(kSourceDir / L"tests/ledger/data/ledger-gbk.csv"));
  EXPECT_EQ(Run({L"-"}, folder_ / L"in.csv"), 1u) << Errors();
  EXPECT_EQ(Output(), ReadFile(kSourceDir / L"tests/ledger/data/ledger-gbk.expected.csv"));
  EXPECT_EQ(Run({L"--version"}), 0u);
  EXPECT_EQ(Output(), "2.0.0.0\n");
}

TEST_F(LedgerExeTest, ARunEndedOutrightLeavesARecognisableTemporaryFile) {
  // The ledger comes through a pipe that stays open, so that the run is caught in the middle,
  // once its temporary file has filled (seen, not assumed).
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  const Handle in(readEnd);
  const Handle ledger(writeEnd);
  SetHandleInformation(ledger.get(), HANDLE_FLAG_INHERIT, 0);
  const Handle out = InheritableFile(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
  std::wstring commandLine = L"\"" + kLedgerExe.native() + L"\" - -o 结果.csv";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = out.get();
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(kLedgerExe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW, nullptr, folder_.c_str(), &startup, &process));
  const Handle thread(process.hThread);
  const Handle program(process.hProcess);
  const std::wstring temporary =
      L".quorvane-ledger." + std::to_wstring(process.dwProcessId) + L".0.tmp";

  // More than the program keeps in memory before it writes.
  std::string rows = "平台类型,短信类型,销售类型,客户类型,单价,数量\r\n";
  while (rows.size() < (std::size_t{3} << 20)) {
    rows += "正规,商超,S1,新客户,10,100\r\n";
  }
  DWORD written = 0;
  EXPECT_TRUE(
      ::WriteFile(ledger.get(), rows.data(), static_cast<DWORD>(rows.size()), &written, nullptr));
  const ULONGLONG deadline = GetTickCount64() + 30'000;
  std::error_code error;
  while (
      !(fs::exists(folder_ / temporary, error) && fs::file_size(folder_ / temporary, error) > 0)) {
    if (GetTickCount64() > deadline) {
      ADD_FAILURE() << "no temporary file within 30 s; files: " << Files().size();
      break;
    }
    Sleep(20);
  }
  TerminateProcess(program.get(), 9);
  WaitForSingleObject(program.get(), 60'000);
  // Nothing can clean up after a run ended outright: what it leaves says what it is.
  EXPECT_EQ(Files(), (std::vector<std::wstring>{temporary}));
}

}  // namespace
