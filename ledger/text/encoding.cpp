#include "ledger/text/encoding.h"

#include <array>
#include <cstdint>
#include <memory>

namespace quorvane::ledger {
namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;
constexpr unsigned kTrailCount = kLastTrail - kFirstTrail + 1;

// UTF-16 unit of each two-byte character, 0 where a pair is none.
constexpr std::uint16_t kDecode[(kLastLead - kFirstLead + 1) * kTrailCount] = {
#include "ledger/text/cp936_table.inc"
};

// Code page 936 has one single-byte character above ASCII: 0x80, the euro sign.
constexpr char32_t kEuro = 0x20AC;
constexpr char32_t kReplacement = 0xFFFD;

char32_t DecodePair(unsigned char lead, unsigned char trail) noexcept {
  if (trail < kFirstTrail || trail > kLastTrail) {
    return 0;
  }
  return kDecode[(lead - kFirstLead) * kTrailCount + (trail - kFirstTrail)];
}

// For every UTF-16 unit, its code page 936 bytes (lead << 8 | trail, or a single byte), 0 where
// it has none; made once, from the decoding table.
class EncodeTable {
 public:
  EncodeTable() : units_(std::make_unique<std::uint16_t[]>(0x10000)) {
    for (unsigned byte = 0; byte < 0x80; ++byte) {
      units_[byte] = static_cast<std::uint16_t>(byte);
    }
    units_[kEuro] = 0x80;
    // From the last pair back, so that a character with two codes gets the lower one.
    for (unsigned lead = kLastLead; lead >= kFirstLead; --lead) {
      for (unsigned trail = kLastTrail; trail >= kFirstTrail; --trail) {
        const char32_t unit =
            DecodePair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
        if (unit != 0) {
          units_[unit] = static_cast<std::uint16_t>(lead << 8 | trail);
        }
      }
    }
  }
  std::uint16_t operator[](char32_t unit) const noexcept { return units_[unit]; }

 private:
  std::unique_ptr<std::uint16_t[]> units_;
};

const EncodeTable& Encoder() {
  static const EncodeTable table;
  return table;
}

// Decodes one UTF-8 character at `p`; returns its length, or 0 when it is malformed, or
// when `mayBeCut` and the bytes end inside it, the negative count of bytes it still lacks.
int DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& out) noexcept {
  const unsigned char first = *p;
  if (first < 0x80) {
    out = first;
    return 1;
  }
  int length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, value = first & 0x1Fu, minimum = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, value = first & 0x0Fu, minimum = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, value = first & 0x07u, minimum = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (p + i == end) {
      return -(length - i);
    }
    if ((p[i] & 0xC0) != 0x80) {
      return 0;
    }
    value = value << 6 | (p[i] & 0x3Fu);
    // Reject overlong forms, surrogates and values beyond U+10FFFF as soon as the second byte
    // decides them, so that a cut-off sample is judged by the bytes it has.
    if (i == 1) {
      const char32_t lowest = value << 6 * (length - 2);
      const char32_t highest = lowest | ((char32_t{1} << 6 * (length - 2)) - 1);
      if (highest < minimum || lowest > 0x10FFFF || (lowest >= 0xD800 && highest <= 0xDFFF)) {
        return 0;
      }
    }
  }
  out = value;
  return length;
}

}  // namespace

void AppendUtf8(char32_t codePoint, std::string& out) {
  const char32_t c = codePoint;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsUtf8(std::string_view bytes, bool mayBeCut) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p != end) {
    // ASCII runs are the common case: skip them eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      __builtin_memcpy(&word, p, 8);
      if ((word & 0x8080808080808080u) != 0) {
        break;
      }
      p += 8;
    }
    if (p == end) {
      break;
    }
    char32_t unit = 0;
    const int length = DecodeUtf8(p, end, unit);
    if (length < 0) {
      return mayBeCut;
    }
    if (length == 0) {
      return false;
    }
    p += length;
  }
  return true;
}

bool AppendCp936FromUtf8(std::string_view utf8, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  const EncodeTable* encoder = nullptr;
  while (p != end) {
    if (*p < 0x80) {
      out += static_cast<char>(*p++);
      continue;
    }
    char32_t unit = 0;
    const int length = DecodeUtf8(p, end, unit);
    if (length <= 0) {
      return false;
    }
    p += length;
    if (encoder == nullptr) {
      encoder = &Encoder();
    }
    const std::uint16_t code = unit < 0x10000 ? (*encoder)[unit] : 0;
    if (code == 0) {
      out += '?';
    } else if (code < 0x100) {
      out += static_cast<char>(code);
    } else {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    }
  }
  return true;
}

void AppendUtf8FromCp936(std::string_view cp936, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(cp936.data());
  const auto* const end = p + cp936.size();
  while (p != end) {
    const unsigned char lead = *p++;
    if (lead < 0x80) {
      out += static_cast<char>(lead);
    } else if (lead == 0x80) {
      AppendUtf8(kEuro, out);
    } else if (lead == 0xFF || p == end) {
      AppendUtf8(kReplacement, out);
    } else {
      const char32_t unit = DecodePair(lead, *p);
      if (unit == 0) {
        // Not a character: the trail byte is read again on its own, as an ASCII byte may be.
        AppendUtf8(kReplacement, out);
      } else {
        AppendUtf8(unit, out);
        ++p;
      }
    }
  }
}

std::string FromUtf8(std::string_view utf8, Encoding encoding) {
  if (encoding == Encoding::kUtf8) {
    return std::string(utf8);
  }
  std::string text;
  AppendCp936FromUtf8(utf8, text);
  return text;
}

std::string ToUtf8(std::string_view text, Encoding encoding) {
  if (encoding == Encoding::kUtf8) {
    return std::string(text);
  }
  std::string utf8;
  AppendUtf8FromCp936(text, utf8);
  return utf8;
}

}  // namespace quorvane::ledger
