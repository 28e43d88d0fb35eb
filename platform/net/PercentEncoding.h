#pragma once
// Percent escapes in URL texts. Decoding follows the platform's rule: an invalid escape ("%" not
// followed by two hexadecimal digits), or unescaped bytes that are not valid UTF-8, give no result.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::optional<std::string> percentDecode(std::string_view text);
// The same without the UTF-8 rule: the bytes that the escapes stand for, as file names on the
// disk may be any bytes.
std::optional<std::string> percentDecodeBytes(std::string_view text);

// `text` as one component of a query: every byte but the unreserved characters of RFC 3986
// (letters, digits, "-", ".", "_", "~") becomes "%XX", so "&", "=", "#", "?", "+" and blanks
// stay inside the component.
std::string percentEncodeQueryComponent(std::string_view text);

}  // namespace platform
