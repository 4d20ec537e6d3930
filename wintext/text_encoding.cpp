/*
 * Converts between UTF-16 and a multibyte code page with the platform's converter in two passes:
 * the first asks for the output length, and the second writes into a string of exactly that
 * length. A refusal throws std::system_error carrying the last error code.
 */
#include "wintext/text_encoding.h"

#include <windows.h>

#include <climits>
#include <stdexcept>
#include <system_error>

namespace quorvane::wintext {
namespace {

constexpr unsigned kCodePage936 = 936;

// The converter takes int lengths, so a text longer than INT_MAX units throws std::length_error
// instead of being cut.
int ToInt(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("text too long for the platform's converter");
  }
  return static_cast<int>(size);
}

[[noreturn]] void ThrowConversionFailed(unsigned codePage) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                          "text conversion with code page " + std::to_string(codePage));
}

}  // namespace

std::wstring WideFromCp936(std::string_view text) {
  return WideFromCodePage(kCodePage936, text);
}

std::string Cp936FromWide(std::wstring_view text) {
  return CodePageFromWide(kCodePage936, text);
}

std::wstring WideFromCodePage(unsigned codePage, std::string_view text) {
  // An empty input would make the converter report 0, which the checks below would take as
  // failure.
  if (text.empty()) {
    return {};
  }
  const int size = ToInt(text.size());
  const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  if (length <= 0) {
    ThrowConversionFailed(codePage);
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  // Lengths are passed explicitly, so no terminating zero is counted or written; a second pass
  // that writes a different count also fails.
  if (MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length) != length) {
    ThrowConversionFailed(codePage);
  }
  return wide;
}

std::string CodePageFromWide(unsigned codePage, std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = ToInt(text.size());
  const int length =
      WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    ThrowConversionFailed(codePage);
  }
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), length, nullptr, nullptr) !=
      length) {
    ThrowConversionFailed(codePage);
  }
  return bytes;
}

}  // namespace quorvane::wintext
