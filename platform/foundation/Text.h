#pragma once
// Text helpers with the platform's number-reading rules: leading blanks are skipped, the longest
// numeric prefix is read, and text that is not a number reads as 0. Always the C locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// 32-bit integer value (clamped to the 32-bit range, as the platform's intValue).
int intValue(std::string_view s);
// 64-bit integer value.
std::int64_t integerValue(std::string_view s);
double doubleValue(std::string_view s);
float floatValue(std::string_view s);
// "YES"/"true"/"y"/"t" or a non-zero leading number.
bool boolValue(std::string_view s);
// Hexadecimal scan: leading blanks, an optional "0x"/"0X", then hex digits. nullopt without digits.
std::optional<std::uint32_t> scanHex(std::string_view s);

// printf-style formatting, always in the C locale whatever the process locale is.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Splitting and trimming.
std::vector<std::string> split(std::string_view s, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string trimWhitespaceAndNewlines(std::string_view s);
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);

// Text made safe for HTML content and quoted attribute values (& < > " ' as entities).
std::string escapeHTML(std::string_view s);

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s);

// UTF-8 and UTF-16 code units. Malformed UTF-8 bytes become U+FFFD.
std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);
// One code point as UTF-8 at the end of `out`; a surrogate or a value above U+10FFFF goes in as
// U+FFFD.
void appendUtf8(std::string& out, char32_t code);
// A single-byte text read as Latin-1 (each byte its own code point), as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

}  // namespace platform::text
