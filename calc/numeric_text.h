#pragma once

#include <cstddef>
#include <string_view>

namespace quorvane {

// Reads the number at the start of a code page 936 text the way the finance department types
// it: full-width digits and signs count as ASCII ones, "d"/"D" may introduce the exponent, and
// whatever follows the number is ignored. Never fails: a text without a number gives 0, a
// magnitude beyond the double range a signed infinity, one below it a signed zero.
// No text (an empty view, whatever its pointer) is the empty text.
double TextToNumber(std::string_view text) noexcept;

// How many bytes at the start of the text TextToNumber reads as the number, leading white space
// and sign included; 0 when the text holds no number. What follows is what it ignores, so a
// caller can tell a text that is a number from one that merely starts with one ("1,000").
std::size_t NumberPrefixLength(std::string_view text) noexcept;

// The text of a double: at most 13 significant digits, trailing zeros removed, a three-digit
// exponent in the exponent form ("3e+019"), and "1.#INF", "-1.#IND", "1.#QNAN", "1.#SNAN" for
// the values that are not finite. A small value type, so that formatting never allocates.
class NumberText {
 public:
  static constexpr std::size_t kCapacity = 24;  // the longest text is 20 characters

  std::string_view view() const noexcept { return {chars_, size_}; }

 private:
  friend NumberText NumberToText(double value) noexcept;
  char chars_[kCapacity] = {};
  std::size_t size_ = 0;
};

NumberText NumberToText(double value) noexcept;

}  // namespace quorvane
