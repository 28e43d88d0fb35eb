/*
 * Converts between raw bytes and percent escapes in one pass over the text. The UTF-8 variant
 * decodes everything to bytes first and checks afterwards, since one character may span several
 * escapes.
 */
#include "platform/net/PercentEncoding.h"

#include "platform/foundation/Text.h"

namespace platform {
namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> percentDecodeBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // An escape needs two characters after the percent sign: for "%4", i + 2 is 2 and the size is
    // 2, so the whole text gives no result.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "%4a" this is 4 * 16 + 10 = 74, the letter "J".
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
  auto out = percentDecodeBytes(text);
  if (!out || !text::isValidUtf8(*out)) return std::nullopt;
  return out;
}

std::string percentEncodeQueryComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    // Unsigned, because a negative char shifted right would index before the start of kHex.
    auto byte = static_cast<std::uint8_t>(c);
    bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

}  // namespace platform
