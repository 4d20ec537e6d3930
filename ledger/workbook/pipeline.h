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

#include "ledger/files/streams.h"
#include "ledger/workbook/zip_package.h"

namespace quorvane::ledger::workbook {

// The ledger sheet's bytes come and go on threads of their own, so that the thread that parses
// the sheet and runs the rule does only that: one inflates the sheet ahead of the parser, one
// deflates the new sheet behind it (on two cores, measured on a 200,000-row month: inflating is
// about a tenth of the work and deflating with its CRC about a fifth). Each hands its chunks
// over a small bounded queue, so memory stays flat, and no exception crosses a thread: a
// worker's error is carried back and rethrown on the caller's thread. Destroyed in the middle
// of a run (an error elsewhere), a worker is stopped and joined.

// A bounded queue of chunks between one producer and one consumer; either side may stop it.
class ChunkQueue {
 public:
  explicit ChunkQueue(std::size_t capacity) : capacity_(capacity) {}
  // False when the queue was stopped.
  bool Push(std::string chunk);
  // False at the end (Close) or when stopped; the chunk is moved into `chunk`.
  bool Pop(std::string& chunk);
  void Close();
  bool IsStopped();
  // Stops both sides, with the error that stopped them (or none).
  void Stop(std::exception_ptr error = nullptr);
  // Rethrows the error the queue was stopped with.
  void RethrowError();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> chunks_;
  std::size_t capacity_;
  bool closed_ = false;
  bool stopped_ = false;
  std::exception_ptr error_;
};

// Where a sheet's inflated bytes come from: the entry read directly, or inflated ahead.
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

// The open entry of a ZipReader, inflated on a thread of its own. The reader is the thread's
// until this is destroyed.
class InflateAhead final : public InflatedSource {
 public:
  explicit InflateAhead(ZipReader& zip);
  InflateAhead(const InflateAhead&) = delete;
  InflateAhead& operator=(const InflateAhead&) = delete;
  ~InflateAhead() override;

  std::size_t Read(char* buffer, std::size_t size) override;
  double Progress() const noexcept override { return progress_.load(std::memory_order_relaxed); }

 private:
  void Run(ZipReader& zip) noexcept;

  ChunkQueue queue_;
  std::string chunk_;
  std::size_t used_ = 0;
  bool ended_ = false;
  std::atomic<double> progress_{0.0};
  std::thread thread_;
};

// The new ledger sheet on its way into the package: deflated on a thread of its own and
// written as the writer's open entry, which Finish closes with the CRC and size. The writer,
// and through it the output, are the thread's until Finish or destruction.
class DeflatePipeline final : public ByteSink {
 public:
  explicit DeflatePipeline(ZipWriter& writer);
  DeflatePipeline(const DeflatePipeline&) = delete;
  DeflatePipeline& operator=(const DeflatePipeline&) = delete;
  ~DeflatePipeline() override;

  void Write(std::string_view bytes) override;
  void Finish();

 private:
  void Run() noexcept;

  ZipWriter& writer_;
  ChunkQueue queue_;
  Deflater deflater_;
  std::thread thread_;
};

}  // namespace quorvane::ledger::workbook
