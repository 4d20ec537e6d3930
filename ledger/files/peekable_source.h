#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ledger/files/streams.h"

namespace quorvane::ledger {

// A source whose first bytes can be looked at before anything reads them, so that a file's
// kind can be told from its content even on standard input.
class PeekableSource final : public ByteSource {
 public:
  explicit PeekableSource(ByteSource& source) : source_(source) {}

  // The first `size` bytes of the source, or all of it when it is shorter. Only before the
  // first Read.
  std::string_view Peek(std::size_t size);

  std::size_t Read(char* buffer, std::size_t size) override;
  std::optional<std::uint64_t> Size() const override { return source_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    return source_.ReadAt(offset, buffer, size);
  }

  // Bytes taken from the source so far: how far a run has read its file.
  std::uint64_t bytesTaken() const noexcept { return taken_; }

 private:
  ByteSource& source_;
  std::string head_;
  std::size_t headRead_ = 0;
  bool ended_ = false;
  std::uint64_t taken_ = 0;
};

}  // namespace quorvane::ledger
