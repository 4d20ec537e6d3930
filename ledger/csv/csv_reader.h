#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/files/streams.h"

namespace quorvane::ledger {

struct CsvField {
  std::string_view raw;      // as written in the file, quotes included
  std::string_view content;  // the field's text: without its quotes, "" read as one quote
};

// One record: a row of the spreadsheet, whatever line breaks its quoted fields hold. The views
// stay valid until the next call of CsvReader::Next.
struct CsvRecord {
  std::vector<CsvField> fields;
  std::string_view raw;        // the record as written, without its line break
  std::string_view lineBreak;  // "\r\n", "\n", or "" for a last record without one
  std::uint64_t row = 0;       // the spreadsheet's row number: 1 for the first record

  // True when no field holds anything: a blank line, or a row of commas.
  bool IsBlank() const noexcept;
};

// The longest record the reader holds. A spreadsheet cell holds at most 32,767 characters, so
// only a quote that is never closed makes a record this long: it then ends the run with the row
// where it began instead of taking memory that grows with the file.
inline constexpr std::size_t kMaxRecordSize = std::size_t{64} << 20;

// A quoted field that the input never closes (by its end, or within kMaxRecordSize).
class CsvError : public std::runtime_error {
 public:
  explicit CsvError(std::uint64_t row);
  std::uint64_t row() const noexcept { return row_; }

 private:
  std::uint64_t row_;
};

// Reads CSV as spreadsheets write it (RFC 4180, leniently): comma-separated fields, optionally
// in double quotes with "" for a quote; quoted fields may hold commas and line breaks; records
// end in CRLF or LF, the last one possibly in nothing. A quote inside an unquoted field is an
// ordinary character, and text after a closing quote belongs to the field. Streams through a
// buffer that grows only as far as the longest record needs, so memory stays flat.
class CsvReader {
 public:
  explicit CsvReader(ByteSource& source, std::size_t chunkSize = std::size_t{1} << 20);
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // At least `size` bytes from the current position, or fewer when the input ends before.
  std::string_view Peek(std::size_t size);
  // Drops bytes that Peek has shown (a byte order mark).
  void Skip(std::size_t size) noexcept;
  // The next record; false at the end of the input. Throws CsvError for an unclosed quote.
  bool Next(CsvRecord& record);
  // True once the input has ended and Peek's bytes are all there is.
  bool AtEndOfInput() const noexcept { return endOfInput_; }
  // Bytes consumed as records so far.
  std::uint64_t bytesConsumed() const noexcept { return bytesRead_ - (end_ - begin_); }

 private:
  enum class Parse { kRecord, kNeedMore };
  Parse ParseRecord(CsvRecord& record);
  // Moves the unconsumed bytes to the front and reads until the buffer is full or the input
  // ends, doubling the buffer first when the unconsumed bytes already fill it.
  void Refill();

  ByteSource& source_;
  // Not a vector: a buffer of a megabyte need not be filled with zeros before it is read into.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t begin_ = 0;  // first unconsumed byte
  std::size_t end_ = 0;    // end of the bytes read
  bool endOfInput_ = false;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t nextRow_ = 1;
  // Contents of quoted fields that held "" or text after the closing quote, and which fields
  // of the current record they belong to.
  struct UnescapedField {
    std::size_t index, offset, size;
  };
  std::string unescaped_;
  std::vector<UnescapedField> unescapedFields_;
};

// Appends a field, in double quotes when its text holds a comma, a quote or a line break.
void AppendCsvField(std::string& out, std::string_view content);

}  // namespace quorvane::ledger
