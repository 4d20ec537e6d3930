#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ledger/files/streams.h"
#include "ledger/package/zip_package.h"

namespace quorvane::ledger::package {

// Where a sheet's inflated bytes come from.
class InflatedSource {
 public:
  virtual ~InflatedSource() = default;
  // Up to `size` bytes; 0 at the end of the entry.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // The share of the entry's packed bytes consumed so far, from 0 to 1; any thread.
  virtual double Progress() const noexcept = 0;
};

// The open entry of a ZipReader, read on the caller's thread.
class DirectSource final : public InflatedSource {
 public:
  explicit DirectSource(ZipReader& zip) : zip_(zip) {}
  std::size_t Read(char* buffer, std::size_t size) override { return zip_.Read(buffer, size); }
  double Progress() const noexcept override { return zip_.Progress(); }

 private:
  ZipReader& zip_;
};

// The ledger sheet's bytes come and go on one thread beside the run's, so that the thread that
// parses the sheet and runs the rule does only that: the worker inflates the sheet ahead of the
// parser and deflates the new sheet behind it, whichever is wanted, deflating first so that
// the run never waits to hand its bytes over. On a 200,000-row month inflating and deflating
// with its CRC together are well under the parse's share, so one thread keeps up; and on two
// cores two busy threads do not take turns with a third. Each side hands chunks over a small
// bounded queue, so memory stays flat; no exception crosses the thread: the worker's error is
// carried back and rethrown on the run's thread. Destroyed in the middle of a run (an error
// elsewhere), the worker is stopped and joined.
class EntryWorker final : public InflatedSource, public ByteSink {
 public:
  // `writer`'s open entry receives the deflated sheet; the writer, and through it the output,
  // are the worker's until Finish or destruction.
  explicit EntryWorker(ZipWriter& writer);
  EntryWorker(const EntryWorker&) = delete;
  EntryWorker& operator=(const EntryWorker&) = delete;
  ~EntryWorker() override;

  // Starts inflating the open entry of `zip`, which is the worker's from then on until the
  // worker is destroyed.
  void Inflate(ZipReader& zip);
  // The inflated bytes, in order (InflatedSource).
  std::size_t Read(char* buffer, std::size_t size) override;
  double Progress() const noexcept override { return progress_.load(std::memory_order_relaxed); }

  // The new sheet's bytes, in order (ByteSink).
  void Write(std::string_view bytes) override;
  // The same, handing the buffer itself over: `chunk` comes back empty, with the capacity of a
  // buffer the worker is done with, so that the run's bytes are not copied once more.
  void Hand(std::string& chunk);
  // Deflates the rest and closes the writer's entry with the CRC and size.
  void Finish();

 private:
  void Run() noexcept;
  // Waits, with the lock held, until `ready` or the worker stopped; rethrows its error.
  template <typename Ready>
  void WaitFor(std::unique_lock<std::mutex>& lock, Ready ready);

  ZipWriter& writer_;
  Deflater deflater_;
  ZipReader* zip_ = nullptr;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> inflated_;   // inflated chunks not yet read
  std::deque<std::string> toDeflate_;  // written chunks not yet deflated
  std::vector<std::string> spare_;     // deflated chunks' buffers, for Hand to give back
  bool inflateEnded_ = false;          // the entry's last bytes are in inflated_
  bool deflateClosed_ = false;         // Finish: nothing more to deflate
  bool deflateDone_ = false;           // the last chunk is deflated and written
  bool stopped_ = false;               // an error, or the worker's end
  std::exception_ptr error_;

  std::string packed_;   // the worker's deflated bytes, before they go to the writer
  std::string reading_;  // the chunk Read takes bytes from
  std::size_t used_ = 0;
  std::atomic<double> progress_{0.0};
  std::thread thread_;
};

}  // namespace quorvane::ledger::package
