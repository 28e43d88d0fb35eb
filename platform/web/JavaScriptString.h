#pragma once
// Text placed into a script always goes through here: it becomes one JavaScript string literal,
// whatever quotes, backslashes, line breaks or markup it holds.
#include <string>
#include <string_view>

namespace platform {

// A double-quoted JavaScript string literal for `text` (JSON encoding, with U+2028, U+2029 and
// "<" escaped as well, so the literal is also safe inside an HTML script element). Invalid
// UTF-8 becomes U+FFFD.
std::string javaScriptStringLiteral(std::string_view text);

}  // namespace platform
