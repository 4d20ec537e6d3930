// What the output file is whatever the platform: the platforms' own code is in
// file_io_posix.cpp and file_io_windows.cpp.
#include "ledger/files/file_io.h"

#include <utility>

namespace quorvane::ledger {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      destination_(std::exchange(other.destination_, -1)),
      folder_(std::exchange(other.folder_, -1)),
      ownsDestination_(std::exchange(other.ownsDestination_, false)),
      direct_(other.direct_),
      seekable_(other.seekable_),
      spooled_(std::exchange(other.spooled_, false)),
      reachedDestination_(other.reachedDestination_),
      completed_(other.completed_),
      position_(other.position_),
      size_(other.size_),
      name_(std::move(other.name_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})) {}

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::CanSeek() const {
  return seekable_;
}

}  // namespace quorvane::ledger
