#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "ledger/files/streams.h"
#include "ledger/table/formats.h"

namespace quorvane::testing {

// A source that hands out its bytes in pieces of at most `piece` bytes, so that records and
// characters are cut at every place a real file's reads may cut them. Like a file, it also reads
// at any offset.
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
  std::optional<std::uint64_t> Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (offset >= bytes_.size()) {
      return 0;
    }
    const std::size_t count = std::min({size, piece_, bytes_.size() - offset});
    std::copy_n(bytes_.data() + offset, count, buffer);
    return count;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t position_ = 0;
};

// A sink that keeps what it was given, and can go back over it as a file can.
class MemorySink final : public ledger::ByteSink {
 public:
  void Write(std::string_view bytes) override {
    const std::size_t overlap = std::min(bytes.size(), bytes_.size() - position_);
    bytes_.replace(position_, overlap, bytes.substr(0, overlap));
    bytes_ += bytes.substr(overlap);
    position_ += bytes.size();
  }
  bool CanSeek() const override { return true; }
  std::uint64_t Position() const override { return position_; }
  void Seek(std::uint64_t offset) override {
    position_ = std::min<std::size_t>(static_cast<std::size_t>(offset), bytes_.size());
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// A run's outputs in memory, as the command gives them by role: the ledger, and the totals'
// file when there is one.
class MemoryOutputs final : public ledger::TableOutputs {
 public:
  explicit MemoryOutputs(ledger::ByteSink& ledger, ledger::ByteSink* totals = nullptr)
      : ledger_(ledger), totals_(totals) {}
  ledger::ByteSink& Ledger() override { return ledger_; }
  bool LedgerIsStream() const override { return false; }
  ledger::ByteSink* TotalsFile() override { return totals_; }
  bool TotalsFileNamed() const override { return false; }

 private:
  ledger::ByteSink& ledger_;
  ledger::ByteSink* totals_;
};

}  // namespace quorvane::testing
