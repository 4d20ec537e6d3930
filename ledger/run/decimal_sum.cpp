#include "ledger/run/decimal_sum.h"

#include <charconv>
#include <system_error>

namespace quorvane::ledger {
namespace {

constexpr std::uint64_t kPowersOfTen[] = {1,       10,        100,        1'000,      10'000,
                                          100'000, 1'000'000, 10'000'000, 100'000'000};

// Digits gathered into one integer before they are added: 18 always fit in 64 bits.
constexpr int kChunkDigits = 18;

// Written exponents beyond this are out of range whatever the digits; capping them keeps the
// arithmetic far from overflow.
constexpr int kExponentCap = 100'000;

bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// The digits of a number's significand, before and after its point, as one sequence.
class Digits {
 public:
  Digits(std::string_view integer, std::string_view fraction) noexcept
      : integer_(integer), fraction_(fraction) {}

  int size() const noexcept { return static_cast<int>(integer_.size() + fraction_.size()); }
  int integerSize() const noexcept { return static_cast<int>(integer_.size()); }
  int operator[](int i) const noexcept {
    const auto index = static_cast<std::size_t>(i);
    const char c = index < integer_.size() ? integer_[index] : fraction_[index - integer_.size()];
    return c - '0';
  }

 private:
  std::string_view integer_;
  std::string_view fraction_;
};

// Reads up to the end of the digits at the start of `text`.
std::string_view TakeDigits(std::string_view& text) noexcept {
  std::size_t count = 0;
  while (count < text.size() && IsDigit(text[count])) {
    ++count;
  }
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) noexcept {
  std::int64_t quotient = value / divisor;
  if (value % divisor < 0) {
    --quotient;
  }
  return quotient;
}

}  // namespace

bool DecimalSum::Add(std::string_view text) noexcept {
  // [-]digits[.digits][e[+|-]digits], with at least one digit before the exponent.
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) {
    text.remove_prefix(1);
  }
  const std::string_view integer = TakeDigits(text);
  std::string_view fraction;
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    fraction = TakeDigits(text);
  }
  if (integer.empty() && fraction.empty()) {
    return false;
  }
  int exponent = 0;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    bool negativeExponent = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      negativeExponent = text.front() == '-';
      text.remove_prefix(1);
    }
    const std::string_view written = TakeDigits(text);
    if (written.empty()) {
      return false;
    }
    for (const char c : written) {
      exponent = exponent < kExponentCap ? exponent * 10 + (c - '0') : kExponentCap;
    }
    if (negativeExponent) {
      exponent = -exponent;
    }
  }
  if (!text.empty()) {
    return false;
  }

  // Digit i stands for 10^(exponent + integerSize - 1 - i). Only the nonzero ones from the first
  // to the last need to lie in the range.
  const Digits digits(integer, fraction);
  int first = 0;
  while (first < digits.size() && digits[first] == 0) {
    ++first;
  }
  if (first == digits.size()) {
    return true;  // zero
  }
  int last = digits.size() - 1;
  while (digits[last] == 0) {
    --last;
  }
  const auto decade = [&](int i) { return exponent + digits.integerSize() - 1 - i; };
  constexpr int kLowestDecade = -kFractionLimbs * kLimbDigits;
  constexpr int kHighestDecade = kIntegerLimbs * kLimbDigits - 1;
  if (decade(first) > kHighestDecade || decade(last) < kLowestDecade) {
    return false;
  }
  std::uint64_t chunk = 0;
  int chunkDigits = 0;
  for (int i = first; i <= last; ++i) {
    chunk = chunk * 10 + static_cast<std::uint64_t>(digits[i]);
    if (++chunkDigits == kChunkDigits || i == last) {
      AddScaled(chunk, decade(i), negative);
      chunk = 0;
      chunkDigits = 0;
    }
  }
  return true;
}

void DecimalSum::AddScaled(std::uint64_t significand, int exponent, bool negative) noexcept {
  const auto position = static_cast<unsigned>(exponent + kFractionLimbs * kLimbDigits);
  const unsigned limb = position / kLimbDigits;
  const std::uint64_t scale = kPowersOfTen[position % kLimbDigits];
  const auto base = static_cast<std::uint64_t>(kLimbBase);
  // significand < 10^18 is high * 10^9 + low; each half times the scale stays below 10^17 and
  // spreads over two limbs.
  const std::uint64_t low = significand % base * scale;
  const std::uint64_t high = significand / base * scale;
  const std::uint64_t parts[3] = {low % base, low / base + high % base, high / base};
  for (unsigned i = 0; i < 3; ++i) {
    // A part beyond the last limb is zero: the caller's range check keeps every digit within.
    if (parts[i] != 0 && limb + i < kLimbCount) {
      const auto part = static_cast<std::int64_t>(parts[i]);
      limbs_[limb + i] += negative ? -part : part;
    }
  }
  if (++addsSinceCarry_ == kAddsBeforeCarry) {
    Normalize();
  }
}

void DecimalSum::Normalize() noexcept {
  for (std::size_t i = 0; i + 1 < kLimbCount; ++i) {
    const std::int64_t carry = FloorDivide(limbs_[i], kLimbBase);
    limbs_[i] -= carry * kLimbBase;
    limbs_[i + 1] += carry;
  }
  addsSinceCarry_ = 0;
}

DecimalSum& DecimalSum::operator+=(const DecimalSum& other) noexcept {
  DecimalSum settled = other;
  settled.Normalize();
  Normalize();
  for (std::size_t i = 0; i < kLimbCount; ++i) {
    limbs_[i] += settled.limbs_[i];
  }
  Normalize();
  return *this;
}

std::array<std::int64_t, DecimalSum::kLimbCount> DecimalSum::Magnitude(
    bool& negative) const noexcept {
  DecimalSum settled = *this;
  settled.Normalize();
  // Every limb but the last is now in [0, kLimbBase): the last one carries the sign.
  negative = settled.limbs_[kLimbCount - 1] < 0;
  if (negative) {
    for (std::int64_t& limb : settled.limbs_) {
      limb = -limb;
    }
    settled.Normalize();
  }
  return settled.limbs_;
}

std::string DecimalSum::Text() const {
  bool negative = false;
  const auto limbs = Magnitude(negative);
  int top = static_cast<int>(kLimbCount) - 1;
  while (top >= 0 && limbs[static_cast<std::size_t>(top)] == 0) {
    --top;
  }
  if (top < 0) {
    return "0";
  }
  int bottom = 0;
  while (limbs[static_cast<std::size_t>(bottom)] == 0) {
    ++bottom;
  }

  std::string text;
  if (negative) {
    text += '-';
  }
  // A limb's nine digits, with or without its leading zeros.
  const auto appendLimb = [&](int i, bool padded) {
    char digits[24];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, limbs[static_cast<std::size_t>(i)]).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    if (padded && count < kLimbDigits) {
      text.append(kLimbDigits - count, '0');
    }
    text.append(digits, count);
  };
  if (top < kFractionLimbs) {
    text += '0';
  } else {
    appendLimb(top, false);
    for (int i = top - 1; i >= kFractionLimbs; --i) {
      appendLimb(i, true);
    }
  }
  if (bottom < kFractionLimbs) {
    text += '.';
    for (int i = kFractionLimbs - 1; i >= bottom; --i) {
      appendLimb(i, true);
    }
    while (text.back() == '0') {
      text.pop_back();
    }
  }
  return text;
}

bool DecimalSum::RoundTripsThroughDouble() const {
  const std::string text = Text();
  double nearest = 0;
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), nearest);
  if (read.ec != std::errc{} || read.ptr != text.data() + text.size()) {
    return false;  // beyond the double range
  }
  char shortest[32];
  const auto end = std::to_chars(shortest, shortest + sizeof shortest, nearest).ptr;
  DecimalSum back;
  return back.Add(std::string_view(shortest, static_cast<std::size_t>(end - shortest))) &&
         back == *this;
}

bool DecimalSum::operator==(const DecimalSum& other) const noexcept {
  bool negative = false;
  bool otherNegative = false;
  const auto limbs = Magnitude(negative);
  const auto otherLimbs = other.Magnitude(otherNegative);
  // Zero is never negative, so equal magnitudes with equal signs are equal sums.
  return negative == otherNegative && limbs == otherLimbs;
}

}  // namespace quorvane::ledger
