#pragma once

// The window is a Unicode window, while the handlers speak code page 936. These conversions sit
// at that boundary so that the handlers see the same bytes on every Windows, whatever its
// system code page. What has no form in the other encoding becomes the converter's default
// character. A conversion that the platform refuses (code page 936 missing, memory exhausted)
// throws std::system_error rather than passing on an empty text as if it had been typed: it
// cannot happen in normal use, and it ends the program with the fatal error box.

#include <string>
#include <string_view>

namespace quorvane::ui {

std::wstring WideFromCp936(std::string_view text);
std::string Cp936FromWide(std::wstring_view text);

// The same conversions for any code page, on which the two above are built.
std::wstring WideFromCodePage(unsigned codePage, std::string_view text);
std::string CodePageFromWide(unsigned codePage, std::wstring_view text);

}  // namespace quorvane::ui
