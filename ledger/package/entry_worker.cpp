#include "ledger/package/entry_worker.h"

#include <algorithm>

namespace quorvane::ledger::package {
namespace {

// Chunks in flight each way: enough for either side to run on while the other catches up.
constexpr std::size_t kInflateQueue = 8;
constexpr std::size_t kDeflateQueue = 4;

}  // namespace

EntryWorker::EntryWorker(ZipWriter& writer) : writer_(writer) {
  thread_ = std::thread([this] { Run(); });
}

EntryWorker::~EntryWorker() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void EntryWorker::Inflate(ZipReader& zip) {
  {
    const std::lock_guard lock(mutex_);
    zip_ = &zip;
  }
  changed_.notify_all();
}

template <typename Ready>
void EntryWorker::WaitFor(std::unique_lock<std::mutex>& lock, Ready ready) {
  changed_.wait(lock, [&] { return stopped_ || ready(); });
  if (error_) {
    std::rethrow_exception(error_);
  }
}

void EntryWorker::Run() noexcept {
  std::unique_lock lock(mutex_);
  try {
    for (;;) {
      changed_.wait(lock, [&] {
        return stopped_ || !toDeflate_.empty() || (deflateClosed_ && !deflateDone_) ||
               (zip_ != nullptr && !inflateEnded_ && inflated_.size() < kInflateQueue);
      });
      if (stopped_) {
        return;
      }
      if (!toDeflate_.empty() || (deflateClosed_ && !deflateDone_)) {
        const bool last = toDeflate_.empty();
        std::string chunk;
        if (!last) {
          chunk = std::move(toDeflate_.front());
          toDeflate_.pop_front();
        }
        lock.unlock();
        changed_.notify_all();
        deflater_.Deflate(chunk, last, packed_);
        writer_.WriteRaw(packed_);
        packed_.clear();
        lock.lock();
        if (spare_.size() < kDeflateQueue) {
          spare_.push_back(std::move(chunk));
        }
        if (last) {
          deflateDone_ = true;
          changed_.notify_all();
          return;
        }
        continue;
      }
      ZipReader& zip = *zip_;
      lock.unlock();
      std::string chunk(kReadPiece, '\0');
      chunk.resize(zip.Read(chunk.data(), chunk.size()));
      progress_.store(chunk.empty() ? 1.0 : zip.Progress(), std::memory_order_relaxed);
      lock.lock();
      if (chunk.empty()) {
        inflateEnded_ = true;
      } else {
        inflated_.push_back(std::move(chunk));
      }
      changed_.notify_all();
    }
  } catch (...) {
    if (!lock.owns_lock()) {
      lock.lock();
    }
    stopped_ = true;
    error_ = std::current_exception();
    changed_.notify_all();
  }
}

std::size_t EntryWorker::Read(char* buffer, std::size_t size) {
  while (used_ == reading_.size()) {
    std::unique_lock lock(mutex_);
    WaitFor(lock, [&] { return !inflated_.empty() || inflateEnded_; });
    if (inflated_.empty()) {
      return 0;
    }
    reading_ = std::move(inflated_.front());
    inflated_.pop_front();
    used_ = 0;
    lock.unlock();
    changed_.notify_all();
  }
  const std::size_t count = std::min(size, reading_.size() - used_);
  std::copy_n(reading_.data() + used_, count, buffer);
  used_ += count;
  return count;
}

void EntryWorker::Write(std::string_view bytes) {
  {
    std::unique_lock lock(mutex_);
    WaitFor(lock, [&] { return toDeflate_.size() < kDeflateQueue; });
    toDeflate_.emplace_back(bytes);
  }
  changed_.notify_all();
}

void EntryWorker::Hand(std::string& chunk) {
  {
    std::unique_lock lock(mutex_);
    WaitFor(lock, [&] { return toDeflate_.size() < kDeflateQueue; });
    toDeflate_.push_back(std::move(chunk));
    if (spare_.empty()) {
      chunk = std::string();
    } else {
      chunk = std::move(spare_.back());
      spare_.pop_back();
      chunk.clear();
    }
  }
  changed_.notify_all();
}

void EntryWorker::Finish() {
  {
    std::unique_lock lock(mutex_);
    deflateClosed_ = true;
    changed_.notify_all();
    WaitFor(lock, [&] { return deflateDone_; });
  }
  writer_.EndRaw(deflater_.size(), deflater_.crc());
}

}  // namespace quorvane::ledger::package
