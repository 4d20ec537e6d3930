#include "ledger/files/peekable_source.h"

#include <algorithm>
#include <cstring>

namespace quorvane::ledger {

std::string_view PeekableSource::Peek(std::size_t size) {
  while (head_.size() < size && !ended_) {
    const std::size_t kept = head_.size();
    head_.resize(size);
    const std::size_t count = source_.Read(head_.data() + kept, size - kept);
    head_.resize(kept + count);
    taken_ += count;
    ended_ = count == 0;
  }
  return std::string_view(head_).substr(0, size);
}

std::size_t PeekableSource::Read(char* buffer, std::size_t size) {
  if (headRead_ < head_.size()) {
    const std::size_t count = std::min(size, head_.size() - headRead_);
    std::memcpy(buffer, head_.data() + headRead_, count);
    headRead_ += count;
    if (headRead_ == head_.size()) {
      std::string().swap(head_);
      headRead_ = 0;
    }
    return count;
  }
  if (ended_) {
    return 0;
  }
  const std::size_t count = source_.Read(buffer, size);
  taken_ += count;
  return count;
}

}  // namespace quorvane::ledger
