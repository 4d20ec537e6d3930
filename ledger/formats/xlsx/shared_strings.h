#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ledger/package/zip_package.h"

namespace quorvane::ledger::xlsx {

// The most memory the shared-string table takes: it is the one part of a workbook kept in
// memory whole, and a ledger's names, customers and notes take a few megabytes. Every string
// is counted with its text and the four bytes that say where it ends, so that a table of
// millions of empty strings is bounded as surely as one of long texts.
inline constexpr std::size_t kMaxSharedStringsMemory = std::size_t{48} << 20;

// The workbook's shared strings, held compactly: the texts one after the other in blocks that
// are never moved or grown (a text never spans two), and where each ends in its block. A
// string's text is that of its <t>, or for rich text the concatenation of its runs' <t>;
// phonetic runs (<rPh>) are not part of it.
class SharedStrings {
 public:
  SharedStrings() = default;
  // Reads the part as it is inflated. Throws LedgerError for a damaged table, or one that
  // would take more than kMaxSharedStringsMemory.
  SharedStrings(package::ZipReader& zip, const package::ZipEntry& part);
  SharedStrings(SharedStrings&&) noexcept = default;
  SharedStrings& operator=(SharedStrings&&) noexcept = default;

  std::optional<std::string_view> At(std::uint64_t index) const noexcept;
  std::size_t size() const noexcept { return ends_.size(); }

 private:
  friend class SharedStringsReader;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::size_t firstString = 0;
  };
  // Keeps the text of the next string; false when it would pass the memory bound.
  bool Add(std::string_view text);

  std::vector<Block> blocks_;
  std::deque<std::uint32_t> ends_;  // each string's end in its block
  std::size_t memory_ = 0;
};

}  // namespace quorvane::ledger::xlsx
