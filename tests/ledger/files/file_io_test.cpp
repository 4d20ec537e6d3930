// The file code's own interface, as the ledger's formats use it: random access to the input,
// an output written with seeks (a workbook's zip writer), and several outputs committed
// together.
#include "ledger/files/file_io.h"
#include "tests/ledger/folder_test.h"
#include "tests/ledger/pipe_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace quorvane::ledger {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public testing::FolderTest {
 protected:
  // What a zip writer does: writes, goes back to patch a header, and goes on at the end.
  static void WriteWithSeeks(OutputFile& output) {
    ASSERT_TRUE(output.CanSeek());
    output.Write("0123456789");
    output.Seek(2);
    output.Write("ab");
    EXPECT_EQ(output.Position(), 4u);
    output.Seek(10);
    output.Write("X");
    EXPECT_EQ(output.Position(), 11u);
    EXPECT_THROW(output.Seek(12), std::logic_error);
  }
  static constexpr std::string_view kWrittenWithSeeks = "01ab456789X";

  static void Commit(OutputFile& output) {
    OutputFile* const outputs[] = {&output};
    EXPECT_TRUE(CommitOutputs(outputs).empty());
  }
};

TEST_F(FileIoTest, AFileIsReadAtAnyOffsetWithoutMovingTheReading) {
  WriteFile(File("台账.xlsx"), "0123456789abcdef");
  InputFile input(File("台账.xlsx"));
  ASSERT_EQ(input.Size(), 16u);
  char buffer[16];
  ASSERT_EQ(input.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string_view(buffer, 4), "0123");
  ASSERT_EQ(input.ReadAt(10, buffer, 4), 4u);
  EXPECT_EQ(std::string_view(buffer, 4), "abcd");
  // Fewer at the end, none past it.
  ASSERT_EQ(input.ReadAt(14, buffer, 10), 2u);
  EXPECT_EQ(std::string_view(buffer, 2), "ef");
  EXPECT_EQ(input.ReadAt(16, buffer, 4), 0u);
  EXPECT_EQ(input.ReadAt(1000, buffer, 4), 0u);
  // Read goes on where it was.
  ASSERT_EQ(input.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string_view(buffer, 4), "4567");
}

TEST_F(FileIoTest, AReplacedOutputIsWrittenWithSeeks) {
  WriteFile(File("结果.xlsx"), "earlier");
  OutputFile output(File("结果.xlsx"));
  WriteWithSeeks(output);
  Commit(output);
  EXPECT_EQ(ReadFile(File("结果.xlsx")), kWrittenWithSeeks);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"结果.xlsx"}));
}

TEST_F(FileIoTest, AnOutputThatCannotSeekReceivesTheWholeFileAtTheEnd) {
#ifdef _WIN32
  testing::PipeReader reader(L"quorvane-file-test-" + std::to_wstring(GetCurrentProcessId()));
#else
  testing::PipeReader reader(File("管道"));
#endif
  {
    OutputFile output(reader.path());
    EXPECT_TRUE(output.WritesDirectly());
    EXPECT_FALSE(output.CanSeek());
    output.RequireRandomAccess();
    WriteWithSeeks(output);
    EXPECT_FALSE(output.HasWritten());  // all of it still in the spool
    Commit(output);
    EXPECT_TRUE(output.HasWritten());
  }
  EXPECT_EQ(reader.Join(), kWrittenWithSeeks);
}

TEST_F(FileIoTest, ANullDeviceSeeksWithoutASpool) {
#ifdef _WIN32
  const fs::path device = L"NUL";
#else
  // The folder's own null device (as root): never the system's, which a fault could replace.
  const fs::path device = File("设备");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "making a device node needs root";
  }
#endif
  OutputFile output(device);
  EXPECT_TRUE(output.CanSeek());
  output.RequireRandomAccess();
  WriteWithSeeks(output);
  EXPECT_TRUE(output.HasWritten());  // went straight to the device
  Commit(output);
}

TEST_F(FileIoTest, TwoOutputsAppearTogetherOrNotAtAll) {
  WriteFile(File("台账.个提.csv"), "earlier ledger");
  WriteFile(File("台账.汇总.csv"), "earlier totals");
  const std::vector<std::string> earlierPair{"台账.个提.csv", "台账.汇总.csv"};
  {
    // A run that fails before the commit: neither.
    OutputFile ledger(File("台账.个提.csv"));
    OutputFile totals(File("台账.汇总.csv"));
    ledger.Write("new ledger");
    totals.Write("new totals");
    ledger.Complete();
  }
  EXPECT_EQ(ReadFile(File("台账.个提.csv")), "earlier ledger");
  EXPECT_EQ(ReadFile(File("台账.汇总.csv")), "earlier totals");
  EXPECT_EQ(FileNames(), earlierPair);
  {
    OutputFile ledger(File("台账.个提.csv"));
    OutputFile totals(File("台账.汇总.csv"));
    ledger.Write("new ledger");
    totals.Write("new totals");
    OutputFile* const outputs[] = {&ledger, &totals};
    EXPECT_TRUE(CommitOutputs(outputs).empty());
  }
  EXPECT_EQ(ReadFile(File("台账.个提.csv")), "new ledger");
  EXPECT_EQ(ReadFile(File("台账.汇总.csv")), "new totals");
  EXPECT_EQ(FileNames(), earlierPair);
}

#ifndef _WIN32
TEST_F(FileIoTest, AnInterruptionRemovesEveryTemporaryFile) {
  WriteFile(File("台账.个提.csv"), "earlier ledger");
  WriteFile(File("台账.汇总.csv"), "earlier totals");
  EXPECT_EXIT(
      {
        RemoveTemporaryFilesOnInterrupt();
        OutputFile ledger(File("台账.个提.csv"));
        OutputFile totals(File("台账.汇总.csv"));
        ledger.Write("new ledger");
        totals.Write("new totals");
        raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(ReadFile(File("台账.个提.csv")), "earlier ledger");
  EXPECT_EQ(ReadFile(File("台账.汇总.csv")), "earlier totals");
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"台账.个提.csv", "台账.汇总.csv"}));
}
#endif

}  // namespace
}  // namespace quorvane::ledger
