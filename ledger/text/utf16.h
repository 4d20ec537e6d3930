#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ledger/files/streams.h"

namespace quorvane::ledger {

// UTF-16 text, as spreadsheets save "Unicode text": little-endian with a byte order mark, or
// big-endian with one.
enum class ByteOrder { kLittleEndian, kBigEndian };

// The byte order that a UTF-16 byte order mark at the start of `bytes` announces, if any.
bool StartsWithUtf16Mark(std::string_view bytes, ByteOrder& order) noexcept;

// Reads UTF-16 text after its byte order mark and gives it as UTF-8, so that the CSV reader
// sees the bytes it knows. A surrogate without its pair is kept in the 3-byte form of its unit
// (not UTF-8: a cell holding one is no number), so that the text is written back as it was.
class Utf16Source final : public ByteSource {
 public:
  // `source` is positioned after the byte order mark.
  Utf16Source(ByteSource& source, ByteOrder order) : source_(source), order_(order) {}

  std::size_t Read(char* buffer, std::size_t size) override;
  // Bytes of UTF-16 taken from the source so far, the mark not counted.
  std::uint64_t bytesTaken() const noexcept { return taken_; }

 private:
  // Decodes from in_ what it can into out_.
  void Decode(bool atEnd);

  ByteSource& source_;
  ByteOrder order_;
  std::string in_;   // UTF-16 bytes read and not yet decoded (at most a unit and a half)
  std::string out_;  // UTF-8 decoded and not yet handed out
  std::size_t outStart_ = 0;
  bool ended_ = false;
  std::uint64_t taken_ = 0;
};

// Writes the UTF-8 it is given as UTF-16 with a byte order mark first, the inverse of
// Utf16Source: what that one read is written back byte for byte.
class Utf16Sink final : public ByteSink {
 public:
  Utf16Sink(ByteSink& sink, ByteOrder order) : sink_(sink), order_(order) {}

  void Write(std::string_view utf8) override;

 private:
  ByteSink& sink_;
  ByteOrder order_;
  bool markWritten_ = false;
  std::string pending_;  // the start of a character that the last Write cut off
  std::string out_;
};

}  // namespace quorvane::ledger
