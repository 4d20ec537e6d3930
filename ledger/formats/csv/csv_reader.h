#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/files/streams.h"
#include "ledger/text/failure.h"

namespace quorvane::ledger {

struct CsvField {
  std::string_view raw;      // as written in the file, quotes included
  std::string_view content;  // the field's text: without its quotes, "" read as one quote
};

// The fields of a record: a list that keeps its storage from record to record, so that it
// grows only for the widest record so far, out of the way of the common path.
class CsvFields {
 public:
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const CsvField& operator[](std::size_t i) const noexcept { return data_[i]; }
  CsvField& operator[](std::size_t i) noexcept { return data_[i]; }
  const CsvField& back() const noexcept { return data_[size_ - 1]; }
  const CsvField* begin() const noexcept { return data_.get(); }
  const CsvField* end() const noexcept { return data_.get() + size_; }

  void clear() noexcept { size_ = 0; }
  [[gnu::always_inline]] void push_back(const CsvField& field) {
    if (size_ == capacity_) [[unlikely]] {
      Grow();
    }
    data_[size_++] = field;
  }

 private:
  void Grow();

  std::unique_ptr<CsvField[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// One record: a row of the spreadsheet, whatever line breaks its quoted fields hold. The views
// stay valid until the next call of CsvReader::Next.
struct CsvRecord {
  CsvFields fields;
  std::string_view raw;        // the record as written, without its line break
  std::string_view lineBreak;  // "\r\n", "\n", "\r", or "" for a last record without one
  std::uint64_t row = 0;       // the spreadsheet's row number: 1 for the first record
};

// The longest record the reader holds. A spreadsheet cell holds at most 32,767 characters and a
// sheet at most 16,384 columns, so a longer record is a quote never closed or a file that is no
// ledger: it then ends the run with its row instead of taking memory that grows with the file.
inline constexpr std::size_t kMaxRecordSize = std::size_t{64} << 20;
// The most fields a record may have: four times a spreadsheet's columns. Each field costs the
// reader a few words, so this keeps a record of commas within a few times kMaxRecordSize.
inline constexpr std::size_t kMaxFields = 65'536;

// Reads CSV as spreadsheets write it (RFC 4180, leniently): fields separated by `separator` (a
// comma, or a tab or semicolon as some exports have it), optionally in double quotes with ""
// for a quote; quoted fields may hold separators and line breaks; records end in CRLF, LF or a
// lone CR (older spreadsheets), the last one possibly in nothing. A quote inside an unquoted
// field is an ordinary character, and text after a closing quote belongs to the field. Streams
// through a buffer that grows only as far as the longest record needs, so memory stays flat.
class CsvReader {
 public:
  explicit CsvReader(ByteSource& source, char separator = ',',
                     std::size_t chunkSize = std::size_t{1} << 20);
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // At least `size` bytes from the current position, or fewer when the input ends before.
  std::string_view Peek(std::size_t size);
  // Drops bytes that Peek has shown (a byte order mark).
  void Skip(std::size_t size) noexcept;
  // Sets the separator, once Peek has shown which one the file uses.
  void SetSeparator(char separator) noexcept { separator_ = separator; }
  // The next record; false at the end of the input. Throws LedgerError: kUnclosedQuote,
  // kRecordTooLong, kTooManyFields, naming the row where the record began.
  bool Next(CsvRecord& record);
  // Bytes consumed as records so far.
  std::uint64_t bytesConsumed() const noexcept { return bytesRead_ - (end_ - begin_); }

 private:
  enum class Parse { kRecord, kNeedMore };
  Parse ParseRecord(CsvRecord& record);
  // Moves the unconsumed bytes to the front and reads until the buffer is full or the input
  // ends, doubling the buffer first when the unconsumed bytes already fill it.
  void Refill();

  ByteSource& source_;
  char separator_;
  // Not a vector: a buffer of a megabyte need not be filled with zeros before it is read into.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t begin_ = 0;  // first unconsumed byte
  std::size_t end_ = 0;    // end of the bytes read
  bool endOfInput_ = false;
  bool inQuotes_ = false;  // the last kNeedMore came from inside a quoted field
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

// Appends a field, in double quotes when its text holds the separator, a quote or a line break.
void AppendCsvField(std::string& out, std::string_view content, char separator = ',');

}  // namespace quorvane::ledger
