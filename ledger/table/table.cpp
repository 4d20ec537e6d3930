#include "ledger/table/table.h"

#include <algorithm>

namespace quorvane::ledger {

bool TableRow::IsBlank() const noexcept {
  return std::all_of(cells.begin(), cells.end(),
                     [](const Cell& cell) { return cell.text.empty(); });
}

}  // namespace quorvane::ledger
