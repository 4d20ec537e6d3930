#include "ledger/formats/xlsx/calc_chain.h"

#include <algorithm>
#include <optional>
#include <string>

#include "ledger/formats/xlsx/cell_text.h"
#include "ledger/formats/xlsx/namespaces.h"
#include "ledger/package/xml_parser.h"

namespace quorvane::ledger::xlsx {

using namespace package;
namespace {

// The chain read and written back a piece at a time: the bytes between its <c> elements pass
// through; a <c> of a replaced cell is left out, and the first one kept after it states the
// sheet that it used to imply.
class ChainPass final : public XmlHandler {
 public:
  ChainPass(const std::string& part, std::uint64_t sheetId, const ReplacedFormulas& replaced,
            const std::vector<std::size_t>& outputColumns, DeflatedEntry* out)
      : parser_(part, FileKind::kWorkbook, *this, kMainNamespaces),
        sheetId_(sheetId),
        replaced_(replaced),
        outputColumns_(outputColumns),
        out_(out) {}

  std::uint64_t Run(ZipReader& zip, const ZipEntry& chain) {
    zip.Open(chain);
    for (;;) {
      if (copied_ - windowBase_ >= kReadPiece) {
        window_.erase(0, static_cast<std::size_t>(copied_ - windowBase_));
        windowBase_ = copied_;
      }
      const std::size_t before = window_.size();
      window_.resize(before + kReadPiece);
      const std::size_t count = zip.Read(window_.data() + before, kReadPiece);
      window_.resize(before + count);
      parser_.Feed(std::string_view(window_).substr(before), count == 0);
      if (!inCell_) {
        CopyTo(stable_);
      } else if (windowBase_ + window_.size() - cellBegin_ > kMaxMarkupBytes) {
        // A cell of the chain is an empty element: one that runs on is not held.
        throw LedgerError(
            Failure::kMarkupTooLong,
            {.part = chain.name, .limit = kMaxMarkupBytes, .format = FileKind::kWorkbook});
      }
      if (count == 0) {
        break;
      }
      Flush(false);
    }
    CopyTo(windowBase_ + window_.size());
    Flush(true);
    return kept_;
  }

 private:
  void OnStart(const XmlName& name, const char** attributes) override {
    ++depth_;
    if (depth_ == 2 && name.local == "c" && IsMainNamespace(name.uri)) {
      inCell_ = true;
      cellBegin_ = parser_.EventOffset();
      tagEnd_ = cellBegin_ + parser_.EventLength();
      const char* i = FindAttribute(attributes, "i");
      hasSheet_ = i != nullptr;
      if (i != nullptr) {
        sheet_ = ParseUnsigned(i).value_or(0);
      }
      const char* r = FindAttribute(attributes, "r");
      const auto reference = r != nullptr ? ParseCellReference(r) : std::nullopt;
      removed_ = false;
      if (reference && sheet_ == sheetId_) {
        const auto at = std::find(outputColumns_.begin(), outputColumns_.end(), reference->column);
        removed_ = at != outputColumns_.end() &&
                   replaced_.Contains(reference->row,
                                      static_cast<std::size_t>(at - outputColumns_.begin()));
      }
      return;
    }
    if (!inCell_) {
      stable_ = parser_.EventOffset() + parser_.EventLength();
    }
  }

  void OnEnd(const XmlName&) override {
    if (depth_ == 2 && inCell_) {
      inCell_ = false;
      const std::uint64_t end =
          parser_.EventLength() == 0 ? tagEnd_ : parser_.EventOffset() + parser_.EventLength();
      if (removed_) {
        CopyTo(cellBegin_);
        copied_ = end;
        // The next cell kept must say its sheet if it leaves it out: the one before it is gone.
        stateSheet_ = true;
      } else {
        ++kept_;
        if (stateSheet_ && !hasSheet_) {
          CopyTo(cellBegin_);
          std::string_view tag =
              std::string_view(window_).substr(static_cast<std::size_t>(cellBegin_ - windowBase_),
                                               static_cast<std::size_t>(tagEnd_ - cellBegin_));
          const std::size_t close = tag.ends_with("/>") ? tag.size() - 2 : tag.size() - 1;
          Append(tag.substr(0, close));
          Append(" i=\"" + std::to_string(sheet_) + "\"");
          Append(tag.substr(close));
          copied_ = tagEnd_;
        }
        stateSheet_ = false;
      }
      stable_ = end;
    } else if (!inCell_) {
      stable_ = parser_.EventOffset() + parser_.EventLength();
    }
    --depth_;
  }

  void OnText(std::string_view) override {}

  void CopyTo(std::uint64_t offset) {
    if (offset > copied_) {
      Append(std::string_view(window_).substr(static_cast<std::size_t>(copied_ - windowBase_),
                                              static_cast<std::size_t>(offset - copied_)));
      copied_ = offset;
    }
  }
  void Append(std::string_view bytes) {
    if (out_ != nullptr) {
      pending_ += bytes;
    }
  }
  void Flush(bool last) {
    if (out_ != nullptr && (last || pending_.size() >= kReadPiece)) {
      out_->Write(pending_);
      pending_.clear();
    }
  }

  XmlParser parser_;
  std::uint64_t sheetId_;
  const ReplacedFormulas& replaced_;
  const std::vector<std::size_t>& outputColumns_;
  DeflatedEntry* out_;
  std::string window_, pending_;
  std::uint64_t windowBase_ = 0, copied_ = 0, stable_ = 0;
  int depth_ = 0;
  bool inCell_ = false, hasSheet_ = false, removed_ = false, stateSheet_ = false;
  std::uint64_t sheet_ = 0;  // the sheet of the cell, stated or implied
  std::uint64_t cellBegin_ = 0, tagEnd_ = 0;
  std::uint64_t kept_ = 0;
};

}  // namespace

std::uint64_t CalcChainEdit::Run(ZipReader& zip, const ZipEntry& chain, DeflatedEntry* out) const {
  ChainPass pass(chain.name, sheetId_, replaced_, outputColumns_, out);
  return pass.Run(zip, chain);
}

std::uint64_t CalcChainEdit::CellsKept(ZipReader& zip, const ZipEntry& chain) const {
  return Run(zip, chain, nullptr);
}

void CalcChainEdit::Write(ZipReader& zip, const ZipEntry& chain, ZipWriter& writer) const {
  DeflatedEntry entry(writer, chain);
  Run(zip, chain, &entry);
  entry.Close();
}

}  // namespace quorvane::ledger::xlsx
