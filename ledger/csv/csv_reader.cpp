#include "ledger/csv/csv_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace quorvane::ledger {

namespace {

// The first comma or line feed from `p` on, or `end`. Eight bytes at a time where it can: a
// byte of the word equals c exactly when the word xor c-in-every-byte has a zero byte there.
[[gnu::always_inline]] inline const char* FindFieldEnd(const char* p, const char* end) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t commas = word ^ (kOnes * ',');
    const std::uint64_t feeds = word ^ (kOnes * '\n');
    const std::uint64_t found =
        ((commas - kOnes) & ~commas & kHighs) | ((feeds - kOnes) & ~feeds & kHighs);
    if (found != 0) {
      // The lowest flagged byte is exact; flags above it may be false, and are not used.
      return p + std::countr_zero(found) / 8;
    }
    p += 8;
  }
  while (p != end && *p != ',' && *p != '\n') {
    ++p;
  }
  return p;
}

// Appends a field; the vector keeps its capacity from record to record, so this only grows it
// for the widest record so far, out of the way of the common path.
[[gnu::always_inline]] inline void AddField(std::vector<CsvField>& fields, const CsvField& field) {
  if (fields.size() == fields.capacity()) [[unlikely]] {
    fields.reserve(fields.capacity() * 2 + 16);
  }
  fields.push_back(field);
}

}  // namespace

bool CsvRecord::IsBlank() const noexcept {
  return std::all_of(fields.begin(), fields.end(),
                     [](const CsvField& field) { return field.content.empty(); });
}

CsvError::CsvError(std::uint64_t row)
    : std::runtime_error("unclosed quote in row " + std::to_string(row)), row_(row) {}

CsvReader::CsvReader(ByteSource& source, std::size_t chunkSize)
    : source_(source),
      buffer_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(chunkSize, 16))),
      capacity_(std::max<std::size_t>(chunkSize, 16)) {}

std::string_view CsvReader::Peek(std::size_t size) {
  while (end_ - begin_ < size && !endOfInput_) {
    Refill();
  }
  return {buffer_.get() + begin_, std::min(size, end_ - begin_)};
}

void CsvReader::Skip(std::size_t size) noexcept {
  begin_ += std::min(size, end_ - begin_);
}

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
    if (endOfInput_ || end_ - begin_ >= kMaxRecordSize) {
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
      stop = FindFieldEnd(closing + 1, end);
      if (stop == end && !endOfInput_) {
        return Parse::kNeedMore;
      }
      const char* trailingEnd = stop;
      if (stop != end && *stop == '\n' && trailingEnd > closing + 1 && trailingEnd[-1] == '\r') {
        --trailingEnd;
      }
      const std::string_view inside(p + 1, static_cast<std::size_t>(closing - p - 1));
      const std::string_view trailing(closing + 1,
                                      static_cast<std::size_t>(trailingEnd - closing - 1));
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
      stop = FindFieldEnd(p, end);
      if (stop == end && !endOfInput_) {
        return Parse::kNeedMore;
      }
      const char* contentEnd = stop;
      if (stop != end && *stop == '\n' && contentEnd > p && contentEnd[-1] == '\r') {
        --contentEnd;
      }
      content = std::string_view(p, static_cast<std::size_t>(contentEnd - p));
      AddField(record.fields, {content, content});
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

void AppendCsvField(std::string& out, std::string_view content) {
  const bool needsQuotes = std::any_of(content.begin(), content.end(), [](char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
  });
  if (!needsQuotes) {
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
