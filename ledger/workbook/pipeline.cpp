#include "ledger/workbook/pipeline.h"

#include <algorithm>

namespace quorvane::ledger::workbook {
namespace {

constexpr std::size_t kInflateChunk = 256 * 1024;
// Chunks in flight each way: enough for either side to run on while the other catches up.
constexpr std::size_t kInflateQueue = 8;
constexpr std::size_t kDeflateQueue = 4;

}  // namespace

bool ChunkQueue::Push(std::string chunk) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopped_ || chunks_.size() < capacity_; });
  if (stopped_) {
    return false;
  }
  chunks_.push_back(std::move(chunk));
  changed_.notify_all();
  return true;
}

bool ChunkQueue::Pop(std::string& chunk) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopped_ || closed_ || !chunks_.empty(); });
  if (stopped_ || chunks_.empty()) {
    return false;
  }
  chunk = std::move(chunks_.front());
  chunks_.pop_front();
  changed_.notify_all();
  return true;
}

void ChunkQueue::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

bool ChunkQueue::IsStopped() {
  const std::lock_guard lock(mutex_);
  return stopped_;
}

void ChunkQueue::Stop(std::exception_ptr error) {
  const std::lock_guard lock(mutex_);
  if (!stopped_) {
    stopped_ = true;
    error_ = std::move(error);
  }
  changed_.notify_all();
}

void ChunkQueue::RethrowError() {
  std::exception_ptr error;
  {
    const std::lock_guard lock(mutex_);
    error = error_;
  }
  if (error) {
    std::rethrow_exception(error);
  }
}

InflateAhead::InflateAhead(ZipReader& zip) : queue_(kInflateQueue) {
  thread_ = std::thread([this, &zip] { Run(zip); });
}

InflateAhead::~InflateAhead() {
  queue_.Stop();
  thread_.join();
}

void InflateAhead::Run(ZipReader& zip) noexcept {
  try {
    for (;;) {
      std::string chunk(kInflateChunk, '\0');
      chunk.resize(zip.Read(chunk.data(), chunk.size()));
      progress_.store(zip.Progress(), std::memory_order_relaxed);
      if (chunk.empty()) {
        progress_.store(1.0, std::memory_order_relaxed);
        queue_.Close();
        return;
      }
      if (!queue_.Push(std::move(chunk))) {
        return;
      }
    }
  } catch (...) {
    queue_.Stop(std::current_exception());
  }
}

std::size_t InflateAhead::Read(char* buffer, std::size_t size) {
  while (used_ == chunk_.size()) {
    if (ended_ || !queue_.Pop(chunk_)) {
      ended_ = true;
      queue_.RethrowError();
      return 0;
    }
    used_ = 0;
  }
  const std::size_t count = std::min(size, chunk_.size() - used_);
  std::copy_n(chunk_.data() + used_, count, buffer);
  used_ += count;
  return count;
}

DeflatePipeline::DeflatePipeline(ZipWriter& writer) : writer_(writer), queue_(kDeflateQueue) {
  thread_ = std::thread([this] { Run(); });
}

DeflatePipeline::~DeflatePipeline() {
  if (thread_.joinable()) {
    queue_.Stop();
    thread_.join();
  }
}

void DeflatePipeline::Run() noexcept {
  try {
    std::string chunk;
    std::string packed;
    bool more = true;
    while (more) {
      more = queue_.Pop(chunk);
      if (!more && queue_.IsStopped()) {
        return;  // abandoned: nothing more is written
      }
      packed.clear();
      deflater_.Deflate(more ? std::string_view(chunk) : std::string_view(), !more, packed);
      writer_.WriteRaw(packed);
    }
  } catch (...) {
    queue_.Stop(std::current_exception());
  }
}

void DeflatePipeline::Write(std::string_view bytes) {
  if (!queue_.Push(std::string(bytes))) {
    queue_.RethrowError();
  }
}

void DeflatePipeline::Finish() {
  queue_.Close();
  thread_.join();
  queue_.RethrowError();
  writer_.EndRaw(deflater_.size(), deflater_.crc());
}

}  // namespace quorvane::ledger::workbook
