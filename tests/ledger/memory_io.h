#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "ledger/csv.h"

namespace quorvane::testing {

// A source that hands out its bytes in pieces of at most `piece` bytes, so that records and
// characters are cut at every place a real file's reads may cut them.
class MemorySource final : public ledger::ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::size_t piece = 1 << 20)
      : bytes_(std::move(bytes)), piece_(piece) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min({size, piece_, bytes_.size() - position_});
    std::copy_n(bytes_.data() + position_, count, buffer);
    position_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t position_ = 0;
};

class MemorySink final : public ledger::ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace quorvane::testing
