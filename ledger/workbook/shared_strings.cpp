#include "ledger/workbook/shared_strings.h"

#include "ledger/table.h"
#include "ledger/workbook/cell_text.h"
#include "ledger/workbook/xml_parser.h"

namespace quorvane::ledger::workbook {

// <sst><si><t>text</t></si><si><r><rPr/><t>rich</t></r><r><t> text</t></r><rPh><t>…</t></rPh></si>
class SharedStringsReader final : public XmlHandler {
 public:
  SharedStringsReader(SharedStrings& strings, std::string_view part)
      : strings_(strings), part_(part) {}

  void OnStart(const XmlName& name, const char** /*attributes*/) override {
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
      std::string& text = strings_.text_;
      AppendUnescapedCellText(text, stored_);
      if (text.size() > kMaxSharedText) {
        throw LedgerError("工作簿里的“" + std::string(part_) + "”的文字超过了 " +
                          std::to_string(kMaxSharedText >> 20) + " MiB，无法处理");
      }
      strings_.ends_.push_back(static_cast<std::uint32_t>(text.size()));
    }
    --depth_;
  }

  void OnText(std::string_view text) override {
    if (inText_) {
      stored_ += text;
      if (stored_.size() > kMaxSharedText) {
        throw LedgerError("工作簿里的“" + std::string(part_) + "”有一个过长的文字");
      }
    }
  }

 private:
  SharedStrings& strings_;
  std::string_view part_;
  int depth_ = 0;
  bool inString_ = false;
  bool inRun_ = false;
  bool inText_ = false;
  std::string stored_;  // the string's text as stored, escapes included
};

SharedStrings::SharedStrings(ZipReader& zip, const ZipEntry& part) {
  SharedStringsReader reader(*this, part.name);
  XmlParser parser(part.name, reader);
  zip.Open(part);
  std::string buffer(256 * 1024, '\0');
  for (;;) {
    const std::size_t count = zip.Read(buffer.data(), buffer.size());
    parser.Feed(std::string_view(buffer.data(), count), count == 0);
    if (count == 0) {
      break;
    }
  }
  text_.shrink_to_fit();
  ends_.shrink_to_fit();
}

}  // namespace quorvane::ledger::workbook
