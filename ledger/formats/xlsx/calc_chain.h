#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ledger/formats/xlsx/sheet_splicer.h"
#include "ledger/package/zip_package.h"

namespace quorvane::ledger::xlsx {

// The calculation chain (xl/calcChain.xml) lists every formula cell of the workbook, each with
// the sheetId of its sheet (an `i` left out means the one before). The cells of the ledger
// sheet whose formulas the run replaced with values are taken out of it, so that no part points
// at a formula that is gone; every other byte stays.
class CalcChainEdit {
 public:
  CalcChainEdit(std::uint64_t sheetId, const ReplacedFormulas& replaced,
                const std::vector<std::size_t>& outputColumns)
      : sheetId_(sheetId), replaced_(replaced), outputColumns_(outputColumns) {}

  // How many cells the chain keeps: none means the part is to be dropped (a chain holds at
  // least one cell), with the relationship and the content type that name it.
  std::uint64_t CellsKept(package::ZipReader& zip, const package::ZipEntry& chain) const;
  // Writes the chain without the replaced cells as the entry `chain` of `writer`.
  void Write(package::ZipReader& zip, const package::ZipEntry& chain,
             package::ZipWriter& writer) const;

 private:
  std::uint64_t Run(package::ZipReader& zip, const package::ZipEntry& chain,
                    package::DeflatedEntry* out) const;

  std::uint64_t sheetId_;
  const ReplacedFormulas& replaced_;
  const std::vector<std::size_t>& outputColumns_;
};

}  // namespace quorvane::ledger::xlsx
