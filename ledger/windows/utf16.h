#pragma once

#include <string>
#include <string_view>

namespace quorvane::ledger {

// UTF-16 from and to UTF-8, for Windows' wide paths, arguments and console.
std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view utf8);

}  // namespace quorvane::ledger
