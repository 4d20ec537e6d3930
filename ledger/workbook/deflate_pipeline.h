#pragma once

#include <memory>
#include <string_view>

#include "ledger/files/streams.h"
#include "ledger/workbook/zip_package.h"

namespace quorvane::ledger::workbook {

// The new ledger sheet's bytes on their way into the package: deflated and written as the
// writer's open entry, which Finish closes with the CRC and size.
class DeflatePipeline final : public ByteSink {
 public:
  explicit DeflatePipeline(ZipWriter& writer);
  ~DeflatePipeline() override;

  void Write(std::string_view bytes) override;
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane::ledger::workbook
