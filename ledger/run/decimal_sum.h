#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::ledger {

// An exact sum of decimal numbers as NumberToText writes finite values: "299.16", "-0.0084",
// "3e+019", "1.5e-007" (any number of digits, an exponent of any length). Nothing is ever
// rounded: every double's text, from about 4.9e-324 up to 1.8e+308, adds to the last digit, and
// any count of them sums without overflow.
//
// The value is kept in fixed point, in limbs of nine decimal digits that cover 10^-342 up to
// 10^333; adding touches the two or three limbs of the number's digits and leaves carries for
// later, so that adding a row costs about as much as reading its text.
class DecimalSum {
 public:
  // Adds the number the text states. False, adding nothing, when the text is not a finite
  // decimal number of that form ("1.#INF", "", "1,000") or has a digit beyond the range above.
  bool Add(std::string_view text) noexcept;
  // Adds another sum.
  DecimalSum& operator+=(const DecimalSum& other) noexcept;

  // The sum in plain decimal notation, every digit of it: no exponent, no trailing zero after
  // the point, no point without a digit after it, "-" before a negative sum, "0" for zero
  // ("613.32", "30000000000000000001", "-0.0000000000000001").
  std::string Text() const;

  // True when the sum survives the trip through a double: the nearest double, written as the
  // shortest text that reads back as that double, states the same decimal value. A workbook
  // writes a number cell then, and the exact text otherwise.
  bool RoundTripsThroughDouble() const;

  bool operator==(const DecimalSum& other) const noexcept;

 private:
  static constexpr int kLimbDigits = 9;
  static constexpr std::int64_t kLimbBase = 1'000'000'000;
  static constexpr int kFractionLimbs = 38;  // 342 digits after the point
  static constexpr int kIntegerLimbs = 37;   // 333 digits before it
  static constexpr std::size_t kLimbCount = kFractionLimbs + kIntegerLimbs;
  // Each Add changes a limb by less than 2 * kLimbBase, so this many of them cannot overflow
  // one; carries are settled before.
  static constexpr std::uint32_t kAddsBeforeCarry = std::uint32_t{1} << 31;

  // Adds `significand` * 10^exponent, with exponent >= -342 and the value below 10^333.
  void AddScaled(std::uint64_t significand, int exponent, bool negative) noexcept;
  // Settles the carries: every limb but the last in [0, kLimbBase), the last holding the sign.
  void Normalize() noexcept;
  // The magnitude, normalized, and whether the sum is negative.
  std::array<std::int64_t, kLimbCount> Magnitude(bool& negative) const noexcept;

  // Limb i holds the digits of 10^(9 * (i - kFractionLimbs)) to 10^(9 * (i - kFractionLimbs) + 8),
  // not necessarily within [0, kLimbBase) until normalized.
  std::array<std::int64_t, kLimbCount> limbs_{};
  std::uint32_t addsSinceCarry_ = 0;
};

}  // namespace quorvane::ledger
