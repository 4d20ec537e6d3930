/*
 * Reads comma-separated records from a ByteSource through one growing buffer, and writes fields
 * back in CSV form. Next asks ParseRecord to parse from begin_. When a record runs past the
 * buffered bytes, ParseRecord returns kNeedMore without moving begin_, Refill compacts or doubles
 * the buffer and reads more, and the same record is parsed again from its start. A record's views
 * point into the buffer or into unescaped_, so they hold only until the next Next, Peek or Refill.
 * Peek and Skip read from the same buffer and position.
 */
#include "ledger/csv.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quorvane::ledger {

// An empty line parses to one empty field and `,,` to three, so both count as blank.
bool CsvRecord::IsBlank() const noexcept {
  return std::all_of(fields.begin(), fields.end(),
                     [](const CsvField& field) { return field.content.empty(); });
}

CsvError::CsvError(std::uint64_t row)
    : std::runtime_error("unclosed quote in row " + std::to_string(row)), row_(row) {}

// The buffer holds at least 16 bytes whatever chunkSize is, so a chunk size of 0 still reads.
CsvReader::CsvReader(ByteSource& source, std::size_t chunkSize)
    : source_(source),
      buffer_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(chunkSize, 16))),
      capacity_(std::max<std::size_t>(chunkSize, 16)) {}

// Gives fewer than size bytes only when the input ends first; nothing is consumed until Skip.
std::string_view CsvReader::Peek(std::size_t size) {
  while (end_ - begin_ < size && !endOfInput_) {
    Refill();
  }
  return {buffer_.get() + begin_, std::min(size, end_ - begin_)};
}

void CsvReader::Skip(std::size_t size) noexcept {
  begin_ += std::min(size, end_ - begin_);
}

// Unread bytes move to the front first, and the buffer doubles only when they fill it. A record of
// 40 bytes read with a 16-byte buffer grows it to 32, then to 64. Reading stops when the buffer is
// full or the source returns 0, which marks the end of input.
void CsvReader::Refill() {
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }
  while (end_ < capacity_) {
    const std::size_t count = source_.Read(buffer_.get() + end_, capacity_ - end_);
    if (count == 0) {
      endOfInput_ = true;
      return;
    }
    end_ += count;
    bytesRead_ += count;
  }
}

// Returns false only once the input has ended with no bytes left. A last record without a line
// feed still parses, because once endOfInput_ is set the end of the buffer ends a field.
bool CsvReader::Next(CsvRecord& record) {
  for (;;) {
    if (begin_ == end_) {
      if (endOfInput_) {
        return false;
      }
      Refill();
      continue;
    }
    if (ParseRecord(record) == Parse::kRecord) {
      return true;
    }
    if (endOfInput_) {
      // Only a quoted field that never closes leaves a record unfinished at the end.
      throw CsvError(nextRow_);
    }
    Refill();
  }
}

CsvReader::Parse CsvReader::ParseRecord(CsvRecord& record) {
  const char* const start = buffer_.get() + begin_;
  const char* const end = buffer_.get() + end_;
  const char* p = start;
  record.fields.clear();
  unescaped_.clear();
  unescapedFields_.clear();

  for (;;) {
    const char* const fieldStart = p;
    const char* stop = nullptr;  // the comma or line feed after the field, or `end`
    std::string_view content;
    if (p != end && *p == '"') {
      const char* q = p + 1;
      bool escaped = false;
      const char* closing = nullptr;
      while (closing == nullptr) {
        const void* quote = std::memchr(q, '"', static_cast<std::size_t>(end - q));
        if (quote == nullptr) {
          return Parse::kNeedMore;
        }
        q = static_cast<const char*>(quote);
        if (q + 1 == end && !endOfInput_) {
          return Parse::kNeedMore;  // "" may be cut between its two quotes
        }
        if (q + 1 != end && q[1] == '"') {
          escaped = true;
          q += 2;
        } else {
          closing = q;
        }
      }
      stop = closing + 1;
      while (stop != end && *stop != ',' && *stop != '\n') {
        ++stop;
      }
      // A field is finished only once its comma or line feed is in the buffer, unless the input
      // has ended.
      if (stop == end && !endOfInput_) {
        return Parse::kNeedMore;
      }
      const char* trailingEnd = stop;
      // A carriage return is dropped before the line feed only when it comes after the closing
      // quote; one inside the quotes stays in the content.
      if (stop != end && *stop == '\n' && trailingEnd > closing + 1 && trailingEnd[-1] == '\r') {
        --trailingEnd;
      }
      const std::string_view inside(p + 1, static_cast<std::size_t>(closing - p - 1));
      const std::string_view trailing(closing + 1,
                                      static_cast<std::size_t>(trailingEnd - closing - 1));
      // Copying is needed only for doubled quotes or text after the closing quote: `"a""b"x` gives
      // content `a"bx` and raw `"a""b"x`.
      if (!escaped && trailing.empty()) {
        content = inside;
      } else {
        const std::size_t offset = unescaped_.size();
        for (std::size_t i = 0; i < inside.size(); ++i) {
          unescaped_ += inside[i];
          if (inside[i] == '"') {
            ++i;  // the second quote of ""
          }
        }
        unescaped_ += trailing;
        unescapedFields_.push_back({record.fields.size(), offset, unescaped_.size() - offset});
      }
      record.fields.push_back(
          {std::string_view(fieldStart, static_cast<std::size_t>(trailingEnd - fieldStart)),
           content});
    } else {
      stop = p;
      while (stop != end && *stop != ',' && *stop != '\n') {
        ++stop;
      }
      if (stop == end && !endOfInput_) {
        return Parse::kNeedMore;
      }
      const char* contentEnd = stop;
      if (stop != end && *stop == '\n' && contentEnd > p && contentEnd[-1] == '\r') {
        --contentEnd;
      }
      content = std::string_view(p, static_cast<std::size_t>(contentEnd - p));
      record.fields.push_back({content, content});
    }

    if (stop != end && *stop == ',') {
      p = stop + 1;
      continue;
    }
    // The record ends at a line feed or at the end of the input.
    const char* recordEnd = stop;
    std::size_t breakSize = 0;
    if (stop != end) {
      breakSize = 1;
      // The break counts as \r\n only when the last field's raw stops just before the \r, that is,
      // when that field's parse dropped it.
      if (stop > start && stop[-1] == '\r' &&
          record.fields.back().raw.data() + record.fields.back().raw.size() == stop - 1) {
        --recordEnd;
        breakSize = 2;
      }
    }
    record.raw = std::string_view(start, static_cast<std::size_t>(recordEnd - start));
    record.lineBreak = std::string_view(recordEnd, breakSize);
    begin_ = static_cast<std::size_t>(recordEnd + breakSize - buffer_.get());
    break;
  }

  // unescaped_ no longer grows, so views into it stay valid.
  for (const UnescapedField& field : unescapedFields_) {
    record.fields[field.index].content =
        std::string_view(unescaped_).substr(field.offset, field.size);
  }
  record.row = nextRow_++;
  return Parse::kRecord;
}

// `say "hi"` is written as `"say ""hi"""`; a field with no comma, quote, CR or LF is written as it
// stands.
void AppendCsvField(std::string& out, std::string_view content) {
  if (content.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += content;
    return;
  }
  out += '"';
  for (const char c : content) {
    out += c;
    if (c == '"') {
      out += '"';
    }
  }
  out += '"';
}

}  // namespace quorvane::ledger
