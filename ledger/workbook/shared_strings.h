#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/workbook/zip_package.h"

namespace quorvane::ledger::workbook {

// The most text the shared-string table holds: it is the one part of a workbook kept in memory
// whole, and a ledger's names, customers and notes take a few megabytes.
inline constexpr std::size_t kMaxSharedText = std::size_t{128} << 20;

// The workbook's shared strings, held compactly: every string's text in one buffer, and where
// each ends. A string's text is that of its <t>, or for rich text the concatenation of its
// runs' <t>; phonetic runs (<rPh>) are not part of it.
class SharedStrings {
 public:
  SharedStrings() = default;
  // Reads the part as it is inflated. Throws LedgerError for a damaged or oversized table.
  SharedStrings(ZipReader& zip, const ZipEntry& part);

  std::optional<std::string_view> At(std::uint64_t index) const noexcept {
    if (index >= ends_.size()) {
      return std::nullopt;
    }
    const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
  }
  std::size_t size() const noexcept { return ends_.size(); }

 private:
  friend class SharedStringsReader;
  std::string text_;
  std::vector<std::uint32_t> ends_;
};

}  // namespace quorvane::ledger::workbook
