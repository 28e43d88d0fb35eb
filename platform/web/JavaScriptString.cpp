#include "platform/web/JavaScriptString.h"

#include <nlohmann/json.hpp>

namespace platform {

std::string javaScriptStringLiteral(std::string_view text) {
  std::string json = nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string literal;
  literal.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    // U+2028 and U+2029 are E2 80 A8 / E2 80 A9 in UTF-8: line terminators in older scripts.
    if (json.compare(i, 3, "\xE2\x80\xA8") == 0) {
      literal += "\\u2028";
      i += 2;
    } else if (json.compare(i, 3, "\xE2\x80\xA9") == 0) {
      literal += "\\u2029";
      i += 2;
    } else if (json[i] == '<') {
      literal += "\\u003c";
    } else {
      literal += json[i];
    }
  }
  return literal;
}

}  // namespace platform
