#pragma once

#include <string>
#include <string_view>

namespace quorvane::testing {

// The code page 936 bytes of a UTF-8 text, made by the platform's own converter (iconv on
// Linux, WideCharToMultiByte on Windows), so that tests can check the program's code page 936
// texts against something other than the program itself. Throws when the text has no code
// page 936 form (on Linux; Windows gives its default character instead).
std::string Cp936(std::string_view utf8);

// The UTF-8 text of code page 936 bytes, by the same converters. Throws when the bytes are not
// code page 936 text.
std::string Utf8FromCp936(std::string_view cp936);

}  // namespace quorvane::testing
