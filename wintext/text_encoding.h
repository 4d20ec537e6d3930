#pragma once

// Windows speaks UTF-16, while the window's handlers speak code page 936 and the ledger UTF-8.
// These conversions sit at those boundaries (the window's controls, the ledger's file names and
// its console) so that the same bytes arrive on every Windows, whatever its system code page.
// What has no form in the other encoding becomes the converter's default character. A
// conversion that the platform refuses (code page 936 missing, memory exhausted) throws
// std::system_error rather than passing on an empty text as if it had been typed: it cannot
// happen in normal use; the window ends with its fatal error box, the ledger with a message.

#include <string>
#include <string_view>

namespace quorvane::wintext {

std::wstring WideFromCp936(std::string_view text);
std::string Cp936FromWide(std::wstring_view text);

// The same conversions for any code page, on which the two above are built.
std::wstring WideFromCodePage(unsigned codePage, std::string_view text);
std::string CodePageFromWide(unsigned codePage, std::wstring_view text);

}  // namespace quorvane::wintext
