#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane::ledger {

// Where a table takes its bytes from: Read fills up to `size` bytes and returns how many it
// gave, 0 only at the end of the input. Errors are thrown.
class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  virtual ~ByteSource() = default;

  virtual std::size_t Read(char* buffer, std::size_t size) = 0;

  // A workbook is a zip package, read from its end: a source that is a whole file (not a pipe)
  // also tells its size and reads at any offset, independently of Read's position.
  virtual std::optional<std::uint64_t> Size() const { return std::nullopt; }
  // Fills up to `size` bytes from `offset`; fewer only at the end. Only when Size() has a value.
  virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size);
};

// A table gathers about this much of its output before it hands it to its sink: few calls,
// and little held.
inline constexpr std::size_t kWritePiece = std::size_t{1} << 20;

// Where a table puts its bytes. Errors are thrown.
class ByteSink {
 public:
  ByteSink() = default;
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;
  virtual ~ByteSink() = default;

  virtual void Write(std::string_view bytes) = 0;

  // A zip package is written with a look back: its writer patches an entry's header once the
  // entry is complete. Position is the offset of the next byte written; Seek moves it within
  // what has been written.
  virtual bool CanSeek() const { return false; }
  // Called before the first Write by a writer that seeks: a sink that cannot seek as it is
  // makes itself able to (a file spools through a temporary file), or throws.
  virtual void RequireRandomAccess();
  virtual std::uint64_t Position() const;
  virtual void Seek(std::uint64_t offset);
};

}  // namespace quorvane::ledger
