#pragma once
// Bodies travel through the DevTools protocol as base64 text.
#include <optional>
#include <string>
#include <string_view>

namespace platform::devtools {

std::string encodeBase64(std::string_view bytes);
// nullopt for text that is not base64.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace platform::devtools
