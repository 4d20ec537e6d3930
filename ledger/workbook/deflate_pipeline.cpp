#include "ledger/workbook/deflate_pipeline.h"

#include <string>

namespace quorvane::ledger::workbook {

struct DeflatePipeline::State {
  explicit State(ZipWriter& zip) : writer(zip) {}
  ZipWriter& writer;
  Deflater deflater;
  std::string packed;
};

DeflatePipeline::DeflatePipeline(ZipWriter& writer) : state_(std::make_unique<State>(writer)) {}

DeflatePipeline::~DeflatePipeline() = default;

void DeflatePipeline::Write(std::string_view bytes) {
  state_->packed.clear();
  state_->deflater.Deflate(bytes, false, state_->packed);
  state_->writer.WriteRaw(state_->packed);
}

void DeflatePipeline::Finish() {
  state_->packed.clear();
  state_->deflater.Deflate({}, true, state_->packed);
  state_->writer.WriteRaw(state_->packed);
  state_->writer.EndRaw(state_->deflater.size(), state_->deflater.crc());
}

}  // namespace quorvane::ledger::workbook
