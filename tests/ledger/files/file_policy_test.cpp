// The file policy (InputFile, OutputFile, CommitOutputs) over a fake operating system that
// fails where each case says: what is thrown, and what is left on the disk. The words of the
// messages are checked with the real program (command_test.cpp, outputs_test.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledger/files/file_io.h"
#include "tests/ledger/files/fake_os.h"

namespace quorvane::testing {
namespace {

using ledger::Failure;
using ledger::LedgerError;
using ledger::SystemReason;
using ledger::os::FileType;

constexpr char kInput[] = "/账本/台账.csv";
constexpr char kLedger[] = "/账本/台账.个提.csv";
constexpr char kTotals[] = "/账本/台账.个提.汇总.csv";
const std::string kInputBytes = std::string(1000, 'a') + std::string(1000, 'b') +
                                std::string(1000, 'c') + std::string(500, 'd');

enum class Earlier : std::uint8_t { kWritable, kReadOnly, kHeldOpen };
// What a run leaves of the ledger and its totals.
enum class Left : std::uint8_t { kBothNew, kBothEarlier, kNewLedgerEarlierTotals };

struct FaultCase {
  const char* what;
  std::vector<Fault> faults{};
  // What the run meets: a failure of this kind, naming this file for this reason, or none.
  std::optional<Failure> failure{};
  const char* named = nullptr;
  SystemReason reason = SystemReason::kOther;
  Left left = Left::kBothNew;
  int warnings = 0;
  Earlier earlierLedger = Earlier::kWritable;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.what;
}

// A run as the command makes one: the input read in pieces of 1000 bytes (four reads and the
// one that finds the end), each piece written to the ledger (writes 1 to 4), its totals written
// last (write 5), and both committed together (the ledger's seal and rename first).
struct Outcome {
  std::optional<LedgerError> failure{};
  std::vector<LedgerError> warnings{};
};

Outcome RunOverTheFakeDisk() {
  Outcome run;
  try {
    ledger::InputFile input(kInput);
    ledger::OutputFile ledger(kLedger);
    ledger::OutputFile totals(kTotals);
    char piece[1000];
    for (std::size_t count; (count = input.Read(piece, sizeof piece)) > 0;) {
      ledger.Write(std::string_view(piece, count));
    }
    totals.Write("totals of " + std::to_string(input.Size().value_or(0)));
    ledger::OutputFile* const outputs[] = {&ledger, &totals};
    run.warnings = ledger::CommitOutputs(outputs);
  } catch (const LedgerError& error) {
    run.failure = error;
  }
  return run;
}

class FilePolicyTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FilePolicyTest, LeavesTheEarlierOutputsOrTheNewOnesAndNoTemporaryFile) {
  const FaultCase& c = GetParam();
  FakeDisk& disk = FakeDisk::Get();
  disk.Reset(c.faults);
  disk.Add("/账本", FileType::kFolder);
  disk.Add(kInput, FileType::kRegular, kInputBytes);
  const auto earlier = disk.Add(kLedger, FileType::kRegular, "earlier ledger");
  earlier->attributes = 0640;
  earlier->readOnly = c.earlierLedger == Earlier::kReadOnly;
  earlier->heldOpen = c.earlierLedger == Earlier::kHeldOpen;
  disk.Add(kTotals, FileType::kRegular, "earlier totals");

  const Outcome run = RunOverTheFakeDisk();

  if (c.failure) {
    ASSERT_TRUE(run.failure) << "no failure";
    EXPECT_EQ(run.failure->kind(), *c.failure);
    EXPECT_EQ(run.failure->data().file, c.named);
    EXPECT_EQ(run.failure->data().reason, c.reason);
    if (*c.failure != Failure::kOutputHeldOpen) {
      EXPECT_FALSE(run.failure->data().system.empty());  // the system's own words
    }
  } else {
    EXPECT_FALSE(run.failure) << run.failure->what();
  }
  ASSERT_EQ(run.warnings.size(), static_cast<std::size_t>(c.warnings));
  for (const LedgerError& warning : run.warnings) {
    EXPECT_EQ(warning.kind(), Failure::kWarningFolderNotFlushed);
    EXPECT_EQ(warning.data().file, kLedger);
  }
  // Both earlier files as they were, or both new and whole (the ledger's permissions kept);
  // never a temporary file, an open handle or a name left for an interruption to remove.
  EXPECT_EQ(
      disk.Files("/账本"),
      (std::map<std::string, std::string>{
          {"台账.csv", kInputBytes},
          {"台账.个提.csv", c.left != Left::kBothEarlier ? kInputBytes : "earlier ledger"},
          {"台账.个提.汇总.csv", c.left == Left::kBothNew ? "totals of 3500" : "earlier totals"},
      }));
  if (c.earlierLedger != Earlier::kWritable) {  // refused before any work
    EXPECT_EQ(disk.calls[Call::kRead] + disk.calls[Call::kWrite], 0);
  }
  if (c.left != Left::kBothEarlier) {
    EXPECT_EQ(disk.nodes.at(kLedger)->attributes, 0640u);
  }
  EXPECT_TRUE(disk.Files("/tmp").empty());
  EXPECT_EQ(disk.handles.size(), 0u);
  EXPECT_TRUE(disk.temporaries.empty());
  // The renames under one hold of the interruptions, let go at the end.
  EXPECT_EQ(disk.holds, 0);
  for (const int hold : disk.replaceHolds) {
    EXPECT_NE(hold, 0);
    EXPECT_EQ(hold, disk.replaceHolds.front());
  }
}

using enum Call;
using enum Effect;

INSTANTIATE_TEST_SUITE_P(
    Faults, FilePolicyTest,
    ::testing::Values(
        FaultCase{.what = "nothing goes wrong"},
        FaultCase{.what = "short writes are written on",
                  .faults = {{kWrite, 1, kShort}, {kWrite, 3, kShort}, {kWrite, 6, kShort}}},
        FaultCase{.what = "interrupted calls are made again",
                  .faults = {{kRead, 2, kInterrupt}, {kWrite, 2, kInterrupt}}},
        FaultCase{.what = "the disk is full on the third write",
                  .faults = {{kWrite, 3, kFail, SystemReason::kNoSpace}},
                  .failure = Failure::kOutputUnwritable,
                  .named = kLedger,
                  .reason = SystemReason::kNoSpace,
                  .left = Left::kBothEarlier},
        FaultCase{.what = "the disk is full for the totals",
                  .faults = {{kWrite, 5, kFail, SystemReason::kNoSpace}},
                  .failure = Failure::kOutputUnwritable,
                  .named = kTotals,
                  .reason = SystemReason::kNoSpace,
                  .left = Left::kBothEarlier},
        FaultCase{.what = "the input cannot be read part way",
                  .faults = {{kRead, 3, kFail}},
                  .failure = Failure::kInputUnreadable,
                  .named = kInput,
                  .left = Left::kBothEarlier},
        FaultCase{.what = "the ledger's flush to the disk fails",
                  .faults = {{kFlush, 1, kFail}},
                  .failure = Failure::kOutputUnwritable,
                  .named = kLedger,
                  .left = Left::kBothEarlier},
        FaultCase{.what = "the totals' flush fails after the ledger's",
                  .faults = {{kFlush, 2, kFail}},
                  .failure = Failure::kOutputUnwritable,
                  .named = kTotals,
                  .left = Left::kBothEarlier},
        FaultCase{.what = "closing the ledger fails",
                  .faults = {{kClose, 1, kFail, SystemReason::kQuota}},
                  .failure = Failure::kOutputUnwritable,
                  .named = kLedger,
                  .reason = SystemReason::kQuota,
                  .left = Left::kBothEarlier},
        FaultCase{.what = "renaming the ledger fails",
                  .faults = {{kReplace, 1, kFail, SystemReason::kDenied}},
                  .failure = Failure::kOutputUnwritable,
                  .named = kLedger,
                  .reason = SystemReason::kDenied,
                  .left = Left::kBothEarlier},
        // As near to both-or-neither as renames allow: the ledger is in place by then.
        FaultCase{.what = "renaming the totals fails after the ledger's",
                  .faults = {{kReplace, 2, kFail, SystemReason::kDenied}},
                  .failure = Failure::kOutputUnwritable,
                  .named = kTotals,
                  .reason = SystemReason::kDenied,
                  .left = Left::kNewLedgerEarlierTotals},
        // What is missing for a file that is being written is taken for a folder on its way.
        FaultCase{.what = "the temporary file vanishes before its rename",
                  .faults = {{kReplace, 1, kVanish}},
                  .failure = Failure::kOutputUnwritable,
                  .named = kLedger,
                  .reason = SystemReason::kMissingFolder,
                  .left = Left::kBothEarlier},
        FaultCase{.what = "the folder's flush fails after the ledger's rename",
                  .faults = {{kFlushFolder, 1, kFail}},
                  .warnings = 1},
        FaultCase{.what = "a read-only earlier ledger is refused before any work",
                  .failure = Failure::kOutputUnwritable,
                  .named = kLedger,
                  .reason = SystemReason::kReadOnlyFile,
                  .left = Left::kBothEarlier,
                  .earlierLedger = Earlier::kReadOnly},
        FaultCase{.what = "an earlier ledger held open by another program is refused",
                  .failure = Failure::kOutputHeldOpen,
                  .named = kLedger,
                  .left = Left::kBothEarlier,
                  .earlierLedger = Earlier::kHeldOpen}),
    [](const ::testing::TestParamInfo<FaultCase>& param) {
      std::string name = param.param.what;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return std::isalnum(c) == 0; }, '_');
      return name;
    });

}  // namespace
}  // namespace quorvane::testing
