#include "ledger/text/failure.h"

namespace quorvane::ledger {

LedgerError::LedgerError(Failure kind, FailureData data) : kind_(kind), data_(std::move(data)) {
  // For developers and logs only: the kind's number and the data that name what failed.
  what_ = "ledger failure " + std::to_string(static_cast<int>(kind_));
  for (const std::string* field :
       {&data_.file, &data_.part, &data_.sheet, &data_.cell, &data_.text, &data_.system}) {
    if (!field->empty()) {
      what_ += " " + *field;
    }
  }
  if (data_.row != 0) {
    what_ += " row " + std::to_string(data_.row);
  }
}

}  // namespace quorvane::ledger
