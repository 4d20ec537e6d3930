#include "tests/ledger/files/fake_os.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include "ledger/files/file_io.h"

namespace quorvane {
namespace testing {

FakeDisk& FakeDisk::Get() {
  static FakeDisk disk;
  return disk;
}

std::recursive_mutex& DiskLock() {
  static std::recursive_mutex lock;
  return lock;
}

void FakeDisk::Reset(std::vector<Fault> planned) {
  const std::lock_guard held(DiskLock());
  *this = FakeDisk();
  faults = std::move(planned);
  Add("/", ledger::os::FileType::kFolder);
  Add("/tmp", ledger::os::FileType::kFolder);
}

std::shared_ptr<FakeDisk::Node> FakeDisk::Add(const std::string& path, ledger::os::FileType type,
                                              std::string contents) {
  const std::lock_guard held(DiskLock());
  auto node = std::make_shared<Node>(Node{.type = type, .bytes = std::move(contents)});
  node->id = nextId++;
  return nodes[path] = node;
}

std::map<std::string, std::string> FakeDisk::Files(const std::string& folder) const {
  std::map<std::string, std::string> files;
  for (const auto& [path, node] : nodes) {
    if (path != folder && std::filesystem::path(path).parent_path() == folder) {
      files[std::filesystem::path(path).filename().string()] = node->bytes;
    }
  }
  return files;
}

}  // namespace testing

namespace {

using ledger::os::Errc;
using ledger::os::Error;
using ledger::os::FileType;
using testing::Call;
using testing::Effect;
using testing::FakeDisk;

FakeDisk& Disk() {
  return FakeDisk::Get();
}

// The system's code of a fake error is its reason, plus one.
Error Failed(ledger::SystemReason reason, Errc kind = Errc::kOther) {
  return {kind, static_cast<std::uint32_t>(reason) + 1};
}

Error NotFound() {
  return Failed(ledger::SystemReason::kMissingFile, Errc::kNotFound);
}

// The planned fault of this call, if it is the one.
const testing::Fault* FaultOf(Call call) {
  const int nth = ++Disk().calls[call];
  for (const testing::Fault& fault : Disk().faults) {
    if (fault.call == call && fault.nth == nth) {
      return &fault;
    }
  }
  return nullptr;
}

std::string PathIn(const ledger::os::Folder& folder, const ledger::os::Path& name) {
  if (!folder.path.empty()) {
    return (folder.path / name).generic_string();
  }
  return name.is_absolute() ? name.generic_string()
                            : (ledger::os::Path(Disk().currentFolder) / name).generic_string();
}

FakeDisk::Node* Found(const std::string& path) {
  const auto found = Disk().nodes.find(path);
  return found == Disk().nodes.end() ? nullptr : found->second.get();
}

bool FolderExists(const std::string& path) {
  const FakeDisk::Node* folder = Found(std::filesystem::path(path).parent_path().string());
  return folder != nullptr && folder->type == FileType::kFolder;
}

ledger::os::Handle OpenHandle(std::shared_ptr<FakeDisk::Node> node) {
  const ledger::os::Handle handle = Disk().nextHandle++;
  Disk().positions[handle] = node->bytes.size();
  Disk().handles[handle] = std::move(node);
  return handle;
}

FakeDisk::Node& NodeOf(ledger::os::Handle handle) {
  return *Disk().handles.at(handle);
}

}  // namespace

namespace ledger {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return path.string();
}

namespace os {

FailureData Describe(const Error& error) {
  FailureData data;
  data.reason = error.code != 0                     ? static_cast<SystemReason>(error.code - 1)
                : error.kind == Errc::kIsAFolder    ? SystemReason::kIsAFolder
                : error.kind == Errc::kReadOnlyFile ? SystemReason::kReadOnlyFile
                                                    : SystemReason::kOther;
  data.system = "fake error " + std::to_string(error.code);
  return data;
}

Error FullPath(const Path& path, Path& full) {
  const std::lock_guard held(testing::DiskLock());
  full = PathIn({}, path);
  return {};
}

std::optional<Handle> OwnStream(const Path& /*path*/) {
  return std::nullopt;
}

Handle Standard(Mode mode) noexcept {
  const std::lock_guard held(testing::DiskLock());
  if (mode == Mode::kRead) {
    const auto found = Disk().nodes.find(FakeDisk::kStandardInput);
    return found == Disk().nodes.end() ? kNoHandle : OpenHandle(found->second);
  }
  const auto found = Disk().nodes.find(FakeDisk::kStandardOutput);
  return OpenHandle(found != Disk().nodes.end()
                        ? found->second
                        : Disk().Add(FakeDisk::kStandardOutput, FileType::kSpecial));
}

Error TemporaryFolder(Path& folder) {
  folder = "/tmp";
  return {};
}

std::uint32_t ProcessId() {
  return 4242;
}

Error Status(const Folder& folder, const Path& name, FileStatus& status) {
  const std::lock_guard held(testing::DiskLock());
  const FakeDisk::Node* node = Found(PathIn(folder, name));
  if (node == nullptr) {
    return NotFound();
  }
  status = {.type = node->type,
            .size = node->bytes.size(),
            .readOnly = node->readOnly,
            .attributes = node->attributes,
            .id = FileId{0, node->id}};
  return {};
}

Error Status(Handle file, FileStatus& status) {
  const std::lock_guard held(testing::DiskLock());
  const FakeDisk::Node& node = NodeOf(file);
  status = {.type = node.type,
            .size = node.bytes.size(),
            .attributes = node.attributes,
            .id = FileId{0, node.id}};
  return {};
}

bool HeldOpen(const Path& path) {
  const std::lock_guard held(testing::DiskLock());
  const FakeDisk::Node* node = Found(path.generic_string());
  return node != nullptr && node->heldOpen;
}

Error Open(const Folder& folder, const Path& name, Mode mode, Handle& file) {
  const std::lock_guard held(testing::DiskLock());
  const std::string path = PathIn(folder, name);
  if (mode == Mode::kSpool) {
    file = OpenHandle(std::make_shared<FakeDisk::Node>());  // no name reaches it
    return {};
  }
  const auto found = Disk().nodes.find(path);
  if (mode == Mode::kCreate) {
    if (found != Disk().nodes.end()) {
      return Failed(SystemReason::kOther, Errc::kExists);
    }
    if (!FolderExists(path)) {
      return NotFound();
    }
    const std::shared_ptr<FakeDisk::Node> node = Disk().Add(path, FileType::kRegular);
    node->attributes = 0600;
    file = OpenHandle(node);
    return {};
  }
  if (found == Disk().nodes.end()) {
    return NotFound();
  }
  file = OpenHandle(found->second);
  return {};
}

Error OpenFolder(const Path& path, Folder& folder) {
  const std::lock_guard held(testing::DiskLock());
  const auto found = Disk().nodes.find(path.generic_string());
  if (found == Disk().nodes.end() || found->second->type != FileType::kFolder) {
    return NotFound();
  }
  folder = {OpenHandle(found->second), path};
  return {};
}

Error Close(Handle file) noexcept {
  const std::lock_guard held(testing::DiskLock());
  if (file == kNoHandle) {
    return {};
  }
  const bool isFile = NodeOf(file).type != FileType::kFolder;
  Disk().handles.erase(file);  // closed, whatever the answer
  Disk().positions.erase(file);
  const testing::Fault* fault = isFile ? FaultOf(Call::kClose) : nullptr;
  return fault != nullptr ? Failed(fault->reason) : Error{};
}

Error Read(Handle file, char* buffer, std::size_t size, std::optional<std::uint64_t> offset,
           std::size_t& count) {
  const std::lock_guard held(testing::DiskLock());
  count = 0;
  if (const testing::Fault* fault = FaultOf(Call::kRead)) {
    if (fault->effect == Effect::kOutOfMemory) {
      throw std::bad_alloc();
    }
    if (fault->effect == Effect::kThrow) {
      throw std::runtime_error("fake failure");
    }
    return fault->effect == Effect::kInterrupt ? Error{Errc::kInterrupted, 0}
                                               : Failed(fault->reason);
  }
  const std::string& bytes = NodeOf(file).bytes;
  const std::uint64_t from = offset.value_or(0);
  if (from < bytes.size()) {
    count = std::min<std::size_t>(size, bytes.size() - from);
    std::memcpy(buffer, bytes.data() + from, count);
  }
  return {};
}

// Every file is written where its handle's position is: its end, or where Seek put it.
Error Write(Handle file, std::string_view bytes, std::size_t& count) {
  const std::lock_guard held(testing::DiskLock());
  count = 0;
  if (const testing::Fault* fault = FaultOf(Call::kWrite)) {
    if (fault->effect == Effect::kInterrupt) {
      return {Errc::kInterrupted, 0};
    }
    if (fault->effect == Effect::kFail) {
      return Failed(fault->reason);
    }
    bytes = bytes.substr(0, std::max<std::size_t>(1, bytes.size() / 2));
  }
  std::string& contents = NodeOf(file).bytes;
  std::uint64_t& position = Disk().positions[file];
  const auto at = static_cast<std::size_t>(position);
  contents.resize(std::max(contents.size(), at + bytes.size()));
  contents.replace(at, bytes.size(), bytes);
  position += bytes.size();
  count = bytes.size();
  return {};
}

bool CanSeek(Handle file) {
  const std::lock_guard held(testing::DiskLock());
  return NodeOf(file).type == FileType::kRegular;
}

Error Seek(Handle file, std::uint64_t offset) {
  const std::lock_guard held(testing::DiskLock());
  if (offset > NodeOf(file).bytes.size()) {
    return Failed(SystemReason::kOther);
  }
  Disk().positions[file] = offset;
  return {};
}

Error Seal(Handle file, const Folder& /*folder*/, const Path& /*name*/, const FileStatus* earlier) {
  const std::lock_guard held(testing::DiskLock());
  NodeOf(file).attributes = earlier != nullptr ? earlier->attributes : 0644;
  if (const testing::Fault* fault = FaultOf(Call::kFlush)) {
    Disk().handles.erase(file);
    return Failed(fault->reason);
  }
  return Close(file);
}

Error Replace(const Folder& folder, const Path& from, const Path& to) {
  const std::lock_guard held(testing::DiskLock());
  Disk().replaceHolds.push_back(Disk().holds > 0 ? Disk().holdNumber : 0);
  const std::string source = PathIn(folder, from);
  if (const testing::Fault* fault = FaultOf(Call::kReplace)) {
    if (fault->effect != Effect::kVanish) {
      return Failed(fault->reason);
    }
    Disk().nodes.erase(source);
  }
  const auto found = Disk().nodes.find(source);
  if (found == Disk().nodes.end()) {
    return NotFound();
  }
  Disk().nodes[PathIn(folder, to)] = found->second;
  Disk().nodes.erase(source);
  return {};
}

Error Remove(const Folder& folder, const Path& name) noexcept {
  const std::lock_guard held(testing::DiskLock());
  return Disk().nodes.erase(PathIn(folder, name)) == 1 ? Error{} : NotFound();
}

Error FlushFolder(const Folder& /*folder*/) {
  const std::lock_guard held(testing::DiskLock());
  const testing::Fault* fault = FaultOf(Call::kFlushFolder);
  return fault != nullptr ? Failed(fault->reason) : Error{};
}

void RememberTemporary(const Folder& folder, const Path& name) {
  const std::lock_guard held(testing::DiskLock());
  Disk().temporaries.insert(PathIn(folder, name));
}

void ForgetTemporary(const Folder& folder, const Path& name) noexcept {
  const std::lock_guard held(testing::DiskLock());
  Disk().temporaries.erase(PathIn(folder, name));
}

void HoldInterruptions() noexcept {
  const std::lock_guard held(testing::DiskLock());
  if (Disk().holds++ == 0) {
    ++Disk().holdNumber;
  }
}

void ReleaseInterruptions() noexcept {
  const std::lock_guard held(testing::DiskLock());
  --Disk().holds;
}

}  // namespace os
}  // namespace ledger
}  // namespace quorvane
