#pragma once

// A fake operating system under the file policy (ledger/files/file_io.cpp): the calls of
// ledger/files/os.h over files kept in memory, which fail on purpose where a test says. It is
// linked in place of the platform's calls into the policy's own test program, and under the
// whole command in the test of its messages. The calls may come from several threads (a
// workbook's input is read by the thread that inflates it): each holds the disk's lock.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ledger/files/os.h"

namespace quorvane::testing {

// The calls a fault can strike; kFlush and kClose are the steps of sealing a new file.
enum class Call : std::uint8_t { kRead, kWrite, kFlush, kClose, kReplace, kFlushFolder };

enum class Effect : std::uint8_t {
  kFail,         // the call fails with `reason`
  kShort,        // a write takes half of its bytes (at least one)
  kInterrupt,    // the call is interrupted before it does anything (EINTR)
  kVanish,       // the file named first vanishes just before the call (someone deleted it)
  kOutOfMemory,  // the call throws std::bad_alloc, as memory running out would
  kThrow,        // the call throws std::runtime_error("fake failure"), as a fault of the program
};

// The `nth` call of its kind (from 1) does `effect`.
struct Fault {
  Call call;
  int nth;
  Effect effect;
  ledger::SystemReason reason = ledger::SystemReason::kOther;
};

// The files, and what the calls did to them, for the tests to look at.
struct FakeDisk {
  struct Node {
    ledger::os::FileType type = ledger::os::FileType::kRegular;
    std::string bytes{};
    std::uint32_t attributes = 0644;
    bool readOnly = false;  // refuses to be replaced, as a read-only file on Windows
    bool heldOpen = false;  // by another program, without sharing its deletion
    std::uint64_t id = 0;
  };

  // The one disk the calls work on: empty but for the folders / and /tmp, and the faults to
  // come. Names that are not whole are taken in `currentFolder`; standard input reads the
  // file kStandardInput when there is one, and standard output writes kStandardOutput.
  static FakeDisk& Get();
  static constexpr const char* kStandardInput = "<standard input>";
  static constexpr const char* kStandardOutput = "<standard output>";
  void Reset(std::vector<Fault> planned = {});
  std::shared_ptr<Node> Add(const std::string& path, ledger::os::FileType type,
                            std::string contents = {});
  // The names in a folder, with their contents.
  std::map<std::string, std::string> Files(const std::string& folder) const;

  std::map<std::string, std::shared_ptr<Node>> nodes;
  std::string currentFolder = "/";
  std::map<ledger::os::Handle, std::shared_ptr<Node>> handles;  // open files and folders
  std::map<ledger::os::Handle, std::uint64_t> positions;        // where each writes next
  std::set<std::string> temporaries;  // remembered for an interruption to remove
  int holds = 0;                      // of interruptions
  int holdNumber = 0;                 // how many holds began
  // For each rename, the hold of interruptions it happened under (0: none): renames under one
  // hold share its number.
  std::vector<int> replaceHolds;
  std::vector<Fault> faults;
  std::map<Call, int> calls;
  ledger::os::Handle nextHandle = 3;
  std::uint64_t nextId = 1;
};

}  // namespace quorvane::testing
