#include "ledger/formats/csv/csv_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::ledger {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The high bit of each byte of `word` that equals the byte whose copies fill `pattern`. Exact
// for the lowest such byte; flags above it may be false, and are not used.
[[gnu::always_inline]] inline std::uint64_t BytesEqual(std::uint64_t word,
                                                       std::uint64_t pattern) noexcept {
  const std::uint64_t x = word ^ pattern;
  return (x - kOnes) & ~x & kHighs;
}

// The first separator, line feed or carriage return from `p` on, or `end`. Sixteen or eight
// bytes at a time where it can.
[[gnu::always_inline]] inline const char* FindFieldEnd(const char* p, const char* end,
                                                       char separator) noexcept {
#if defined(__SSE2__)
  const __m128i separators16 = _mm_set1_epi8(separator);
  const __m128i feeds16 = _mm_set1_epi8('\n');
  const __m128i returns16 = _mm_set1_epi8('\r');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i found = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, separators16), _mm_cmpeq_epi8(bytes, feeds16)),
        _mm_cmpeq_epi8(bytes, returns16));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0) {
      return p + std::countr_zero(mask);
    }
    p += 16;
  }
#endif
  const std::uint64_t separators = kOnes * static_cast<unsigned char>(separator);
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t found = BytesEqual(word, separators) | BytesEqual(word, kOnes * '\n') |
                                BytesEqual(word, kOnes * '\r');
    if (found != 0) {
      return p + std::countr_zero(found) / 8;
    }
    p += 8;
  }
  while (p != end && *p != separator && *p != '\n' && *p != '\r') {
    ++p;
  }
  return p;
}

// True when the bytes hold the separator, a quote or a line break: a field that must be quoted.
// Sixteen bytes at a time where it can (a row's working is a field of a hundred bytes).
bool NeedsQuotes(const char* p, const char* end, char separator) noexcept {
#if defined(__SSE2__)
  const __m128i separators16 = _mm_set1_epi8(separator);
  const __m128i quotes16 = _mm_set1_epi8('"');
  const __m128i feeds16 = _mm_set1_epi8('\n');
  const __m128i returns16 = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i found = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, separators16), _mm_cmpeq_epi8(bytes, quotes16)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, feeds16), _mm_cmpeq_epi8(bytes, returns16)));
    if (_mm_movemask_epi8(found) != 0) {
      return true;
    }
  }
#endif
  for (; p != end; ++p) {
    if (*p == separator || *p == '"' || *p == '\r' || *p == '\n') {
      return true;
    }
  }
  return false;
}

}  // namespace

void CsvFields::Grow() {
  const std::size_t capacity = capacity_ * 2 + 16;
  auto larger = std::make_unique<CsvField[]>(capacity);
  std::copy_n(data_.get(), size_, larger.get());
  data_ = std::move(larger);
  capacity_ = capacity;
}

CsvReader::CsvReader(ByteSource& source, char separator, std::size_t chunkSize)
    : source_(source),
      separator_(separator),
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
    // Only a quoted field that never closes leaves a record unfinished at the end.
    if (endOfInput_ || (inQuotes_ && end_ - begin_ >= kMaxRecordSize)) {
      throw LedgerError(Failure::kUnclosedQuote, {.row = nextRow_, .limit = kMaxRecordSize});
    }
    if (end_ - begin_ >= kMaxRecordSize) {
      throw LedgerError(Failure::kRecordTooLong, {.row = nextRow_, .limit = kMaxRecordSize});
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
  inQuotes_ = false;

  for (;;) {
    const char* const fieldStart = p;
    const char* stop = nullptr;  // the separator or line break after the field, or `end`
    if (p != end && *p == '"') {
      const char* q = p + 1;
      bool escaped = false;
      const char* closing = nullptr;
      while (closing == nullptr) {
        const void* quote = std::memchr(q, '"', static_cast<std::size_t>(end - q));
        if (quote == nullptr) {
          inQuotes_ = true;
          return Parse::kNeedMore;
        }
        q = static_cast<const char*>(quote);
        if (q + 1 == end && !endOfInput_) {
          inQuotes_ = true;
          return Parse::kNeedMore;  // "" may be cut between its two quotes
        }
        if (q + 1 != end && q[1] == '"') {
          escaped = true;
          q += 2;
        } else {
          closing = q;
        }
      }
      stop = FindFieldEnd(closing + 1, end, separator_);
      if (stop == end && !endOfInput_) {
        return Parse::kNeedMore;
      }
      const std::string_view inside(p + 1, static_cast<std::size_t>(closing - p - 1));
      const std::string_view trailing(closing + 1, static_cast<std::size_t>(stop - closing - 1));
      std::string_view content = inside;
      if (escaped || !trailing.empty()) {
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
          {std::string_view(fieldStart, static_cast<std::size_t>(stop - fieldStart)), content});
    } else {
      stop = FindFieldEnd(p, end, separator_);
      if (stop == end && !endOfInput_) {
        return Parse::kNeedMore;
      }
      const std::string_view content(p, static_cast<std::size_t>(stop - p));
      record.fields.push_back({content, content});
    }

    if (stop != end && *stop == separator_) {
      if (record.fields.size() == kMaxFields) [[unlikely]] {
        throw LedgerError(Failure::kTooManyFields, {.row = nextRow_, .limit = kMaxFields});
      }
      p = stop + 1;
      continue;
    }
    // The record ends at a line break or at the end of the input. A carriage return at the end
    // of what has been read may be the first half of CRLF.
    std::size_t breakSize = 0;
    if (stop != end) {
      breakSize = 1;
      if (*stop == '\r') {
        if (stop + 1 == end && !endOfInput_) {
          return Parse::kNeedMore;
        }
        if (stop + 1 != end && stop[1] == '\n') {
          breakSize = 2;
        }
      }
    }
    record.raw = std::string_view(start, static_cast<std::size_t>(stop - start));
    record.lineBreak = std::string_view(stop, breakSize);
    begin_ = static_cast<std::size_t>(stop + breakSize - buffer_.get());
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

void AppendCsvField(std::string& out, std::string_view content, char separator) {
  const bool needsQuotes = NeedsQuotes(content.data(), content.data() + content.size(), separator);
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
