#include "ledger/formats/foreign/foreign.h"

namespace quorvane::ledger {

bool IsCompoundFile(std::string_view start) noexcept {
  return start.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

std::unique_ptr<Table> RefuseCompoundFile(std::unique_ptr<PeekableSource>, TableOutputs&,
                                          const TableOptions&, const HeaderTest&) {
  throw LedgerError(Failure::kLegacyWorkbook);
}

bool IsOpenDocument(std::string_view start) noexcept {
  // An OpenDocument package begins with its stored entry "mimetype", whose content names the
  // kind of document: a local header of 30 bytes (the lengths of the name and of the extra
  // field at 26 and 28), the name, the extra field, the content.
  constexpr std::string_view kName = "mimetype";
  if (!start.starts_with("PK\x03\x04") || start.size() < 30) {
    return false;
  }
  const auto length = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(start[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(start[at + 1])) << 8;
  };
  const std::size_t content = 30 + length(26) + length(28);
  return length(26) == kName.size() && start.substr(30, kName.size()) == kName &&
         content < start.size() &&
         start.substr(content).starts_with("application/vnd.oasis.opendocument");
}

std::unique_ptr<Table> RefuseOpenDocument(std::unique_ptr<PeekableSource>, TableOutputs&,
                                          const TableOptions&, const HeaderTest&) {
  throw LedgerError(Failure::kOpenDocument);
}

}  // namespace quorvane::ledger
