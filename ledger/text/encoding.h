#pragma once

#include <string>
#include <string_view>

namespace quorvane::ledger {

// The two encodings that spreadsheets save a Chinese ledger in.
enum class Encoding { kGbk, kUtf8 };

// The UTF-8 byte order mark that "CSV UTF-8" files start with.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF). With `mayBeCut`, a character cut off by the end of the bytes is allowed, for a
// sample taken from the start of a longer file.
bool IsUtf8(std::string_view bytes, bool mayBeCut = false) noexcept;

// Appends the UTF-8 form of a code point (a surrogate, which is no character, in the same
// three-byte form, so that UTF-16 with an unpaired one is carried through as it was).
void AppendUtf8(char32_t codePoint, std::string& out);

// Appends the code page 936 form of a UTF-8 text; a character that code page 936 lacks becomes
// "?". False, with nothing useful appended, when the text is not well-formed UTF-8.
bool AppendCp936FromUtf8(std::string_view utf8, std::string& out);

// Appends the UTF-8 form of a code page 936 text. A byte pair that is no character, and a lead
// byte cut off by the end, become U+FFFD.
void AppendUtf8FromCp936(std::string_view cp936, std::string& out);

// A UTF-8 text in the given encoding (code page 936 texts here are the program's own fixed
// texts, all of which exist in it).
std::string FromUtf8(std::string_view utf8, Encoding encoding);
// A text of the given encoding in UTF-8, for the console.
std::string ToUtf8(std::string_view text, Encoding encoding);

}  // namespace quorvane::ledger
