#pragma once
// Percent escapes in URL texts, by the platform's rule: an invalid escape ("%" not followed by
// two hexadecimal digits), or unescaped bytes that are not valid UTF-8, give no result.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::optional<std::string> percentDecode(std::string_view text);

}  // namespace platform
