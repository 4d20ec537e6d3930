/*
 * Builds the compact shared-string table by streaming the part through the XML parser. The
 * constructor inflates the part a piece at a time. SharedStringsReader follows the <si> elements
 * by their depth and collects each one's text, and Add stores that text, unescaped, into the
 * current block. At finds a string from its index by the block it falls in and the end of the
 * string before it.
 */
#include "ledger/formats/xlsx/shared_strings.h"

#include <algorithm>
#include <cstring>

#include "ledger/formats/xlsx/cell_text.h"
#include "ledger/formats/xlsx/namespaces.h"
#include "ledger/package/xml_parser.h"
#include "ledger/table/table.h"

namespace quorvane::ledger::xlsx {

using namespace package;
namespace {

// Usual size of a block; a longer text gets a block of exactly its own size.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

}  // namespace

std::optional<std::string_view> SharedStrings::At(std::uint64_t index) const noexcept {
  if (index >= ends_.size()) {
    return std::nullopt;
  }
  const auto i = static_cast<std::size_t>(index);
  // Blocks are sorted by firstString and the first one starts at string 0, so the last block
  // starting at or before i holds it: with blocks starting at 0 and 3, index 3 gets the end from
  // upper_bound, and minus one the second block.
  const auto block =
      std::upper_bound(blocks_.begin(), blocks_.end(), i,
                       [](std::size_t string, const Block& b) { return string < b.firstString; }) -
      1;
  // ends_ counts from the start of a block, so the first string of a block begins at 0 and any
  // other where the string before it ended.
  const std::size_t begin = i == block->firstString ? 0 : ends_[i - 1];
  return std::string_view(block->bytes.get() + begin, ends_[i] - begin);
}

bool SharedStrings::Add(std::string_view text) {
  // A text never spans two blocks: when the rest of the last block is too small, a new block
  // starts, whose firstString is the index the next string will take.
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < text.size()) {
    const std::size_t capacity = std::max(kBlockSize, text.size());
    // The bound counts reserved capacity, not only used bytes, so a block is refused before it is
    // allocated; it also keeps every block under 48 MiB, so each end fits in 32 bits.
    if (memory_ + capacity > kMaxSharedStringsMemory) {
      return false;
    }
    blocks_.push_back({std::make_unique<char[]>(capacity), capacity, 0, ends_.size()});
    memory_ += capacity;
  }
  if (memory_ + sizeof(std::uint32_t) > kMaxSharedStringsMemory) {
    return false;
  }
  Block& block = blocks_.back();
  std::memcpy(block.bytes.get() + block.used, text.data(), text.size());
  block.used += text.size();
  ends_.push_back(static_cast<std::uint32_t>(block.used));
  memory_ += sizeof(std::uint32_t);
  return true;
}

// <sst><si><t>text</t></si><si><r><rPr/><t>rich</t></r><r><t> text</t></r><rPh><t>…</t></rPh></si>
class SharedStringsReader final : public XmlHandler {
 public:
  SharedStringsReader(SharedStrings& strings, std::string_view part)
      : strings_(strings), part_(part) {}

  void OnStart(const XmlName& name, const char** /*attributes*/) override {
    // Every element is counted, in any namespace, so depths stay right inside foreign markup:
    // <sst> is 1 and <si> is 2.
    ++depth_;
    if (!IsMainNamespace(name.uri)) {
      return;
    }
    if (depth_ == 2 && name.local == "si") {
      inString_ = true;
      stored_.clear();
    } else if (inString_ && name.local == "t" && (depth_ == 3 || (depth_ == 4 && inRun_))) {
      inText_ = true;
    } else if (inString_ && depth_ == 3 && name.local == "r") {
      inRun_ = true;
    }
  }

  void OnEnd(const XmlName& name) override {
    if (inText_ && name.local == "t") {
      inText_ = false;
    } else if (inRun_ && depth_ == 3) {
      inRun_ = false;
    } else if (inString_ && depth_ == 2) {
      inString_ = false;
      text_.clear();
      // The string is stored only at the end of its <si>, from the raw text collected across its
      // runs; an <si> with no text still adds an empty string, so later indexes stay aligned.
      AppendUnescapedCellText(text_, stored_);
      if (!strings_.Add(text_)) {
        TooLarge();
      }
    }
    --depth_;
  }

  void OnText(std::string_view text) override {
    if (inText_) {
      stored_ += text;
      // One text is bounded like one piece of markup (a cell shows at most 32,767 characters).
      if (stored_.size() > kMaxMarkupBytes) {
        throw LedgerError(
            Failure::kTextTooLong,
            {.part = std::string(part_), .limit = kMaxMarkupBytes, .format = FileKind::kWorkbook});
      }
    }
  }

 private:
  [[noreturn]] void TooLarge() const {
    throw LedgerError(Failure::kSharedStringsTooLarge, {.part = std::string(part_),
                                                        .limit = kMaxSharedStringsMemory,
                                                        .format = FileKind::kWorkbook});
  }

  SharedStrings& strings_;
  std::string_view part_;
  int depth_ = 0;
  bool inString_ = false;
  bool inRun_ = false;
  bool inText_ = false;
  std::string stored_;  // the string's text as stored, escapes included
  std::string text_;    // and as it reads
};

SharedStrings::SharedStrings(ZipReader& zip, const ZipEntry& part) {
  SharedStringsReader reader(*this, part.name);
  XmlParser parser(part.name, FileKind::kWorkbook, reader, kMainNamespaces);
  zip.Open(part);
  std::string buffer(kReadPiece, '\0');
  for (;;) {
    const std::size_t count = zip.Read(buffer.data(), buffer.size());
    // The final Feed passes no bytes and tells the parser that the input is complete.
    parser.Feed(std::string_view(buffer.data(), count), count == 0);
    if (count == 0) {
      break;
    }
  }
}

}  // namespace quorvane::ledger::xlsx
