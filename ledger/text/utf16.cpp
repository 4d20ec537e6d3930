#include "ledger/text/utf16.h"

#include <algorithm>
#include <cstring>

#include "ledger/text/encoding.h"
#include "ledger/text/failure.h"

namespace quorvane::ledger {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;

char16_t UnitAt(const char* p, ByteOrder order) noexcept {
  const auto first = static_cast<unsigned char>(p[0]);
  const auto second = static_cast<unsigned char>(p[1]);
  return static_cast<char16_t>(order == ByteOrder::kLittleEndian ? first | second << 8
                                                                 : first << 8 | second);
}

void AppendUnit(char16_t unit, ByteOrder order, std::string& out) {
  const auto high = static_cast<char>(unit >> 8);
  const auto low = static_cast<char>(unit & 0xFF);
  if (order == ByteOrder::kLittleEndian) {
    out += low;
    out += high;
  } else {
    out += high;
    out += low;
  }
}

bool IsHighSurrogate(char32_t c) noexcept {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) noexcept {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

bool StartsWithUtf16Mark(std::string_view bytes, ByteOrder& order) noexcept {
  if (bytes.starts_with("\xFF\xFE")) {
    order = ByteOrder::kLittleEndian;
    return true;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    order = ByteOrder::kBigEndian;
    return true;
  }
  return false;
}

std::size_t Utf16Source::Read(char* buffer, std::size_t size) {
  while (outStart_ == out_.size() && !ended_) {
    out_.clear();
    outStart_ = 0;
    const std::size_t kept = in_.size();
    in_.resize(kept + kReadSize);
    const std::size_t count = source_.Read(in_.data() + kept, kReadSize);
    in_.resize(kept + count);
    taken_ += count;
    ended_ = count == 0;
    Decode(ended_);
  }
  const std::size_t count = std::min(size, out_.size() - outStart_);
  std::memcpy(buffer, out_.data() + outStart_, count);
  outStart_ += count;
  return count;
}

void Utf16Source::Decode(bool atEnd) {
  std::size_t i = 0;
  for (; i + 2 <= in_.size(); i += 2) {
    const char32_t unit = UnitAt(in_.data() + i, order_);
    if (IsHighSurrogate(unit)) {
      if (i + 4 > in_.size() && !atEnd) {
        break;  // its pair may be in the next read
      }
      if (i + 4 <= in_.size()) {
        const char32_t next = UnitAt(in_.data() + i + 2, order_);
        if (IsLowSurrogate(next)) {
          AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), out_);
          i += 2;
          continue;
        }
      }
    }
    AppendUtf8(unit, out_);
  }
  in_.erase(0, i);
  if (atEnd && !in_.empty()) {
    throw LedgerError(Failure::kUtf16OddLength);
  }
}

void Utf16Sink::Write(std::string_view utf8) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  out_.clear();
  if (!markWritten_) {
    AppendUnit(0xFEFF, order_, out_);
    markWritten_ = true;
  }
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(utf8);
    utf8 = joined;
    pending_.clear();
  }
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  while (p != end) {
    const unsigned char first = *p;
    const int length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    if (end - p < length) {
      pending_.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
      break;
    }
    char32_t c = length == 1 ? first : first & (0x7Fu >> length);
    for (int k = 1; k < length; ++k) {
      c = c << 6 | (p[k] & 0x3Fu);
    }
    p += length;
    if (c >= 0x10000) {
      AppendUnit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), order_, out_);
      AppendUnit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), order_, out_);
    } else {
      AppendUnit(static_cast<char16_t>(c), order_, out_);
    }
    // Written a piece at a time: a record of many megabytes is not held twice over.
    if (out_.size() >= kPiece) {
      sink_.Write(out_);
      out_.clear();
    }
  }
  sink_.Write(out_);
}

}  // namespace quorvane::ledger
