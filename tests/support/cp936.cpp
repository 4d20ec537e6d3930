#include "tests/support/cp936.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace quorvane::testing {

#ifdef _WIN32

namespace {

std::wstring Wide(std::string_view text, UINT codePage) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
      codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
      static_cast<int>(wide.size()))));
  return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
  // Three bytes a UTF-16 unit at most, in UTF-8 as in code page 936.
  std::string bytes(wide.size() * 3, '\0');
  bytes.resize(static_cast<std::size_t>(
      WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr)));
  return bytes;
}

}  // namespace

std::string Cp936(std::string_view utf8) {
  return Narrow(Wide(utf8, CP_UTF8), 936);
}

std::string Utf8FromCp936(std::string_view cp936) {
  const std::wstring wide = Wide(cp936, 936);
  if (wide.empty() && !cp936.empty()) {
    throw std::runtime_error("bytes are not code page 936 text");
  }
  return Narrow(wide, CP_UTF8);
}

#else

namespace {

std::string Convert(std::string_view text, const char* from, const char* to) {
  const iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  std::string input(text);
  std::string bytes(text.size() * 2 + 4, '\0');
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = bytes.data();
  std::size_t outLeft = bytes.size();
  const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) {
    throw std::runtime_error(std::string("text has no ") + to + " form");
  }
  bytes.resize(bytes.size() - outLeft);
  return bytes;
}

}  // namespace

std::string Cp936(std::string_view utf8) {
  return Convert(utf8, "UTF-8", "CP936");
}

std::string Utf8FromCp936(std::string_view cp936) {
  return Convert(cp936, "CP936", "UTF-8");
}

#endif

}  // namespace quorvane::testing
