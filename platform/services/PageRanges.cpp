/*
 * Checks typed page ranges and rebuilds them without spaces, one comma-separated part at a time; a
 * single bad part rejects the whole text.
 */
#include "platform/services/PageRanges.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace platform {
namespace {
constexpr long kMostPages = 99999;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<long> pageNumber(std::string_view s) {
  s = trimmed(s);
  long n = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
  // from_chars must consume the whole piece, so "2x" fails, as do an empty piece, an overflow, 0
  // and 100000.
  if (s.empty() || error != std::errc() || end != s.data() + s.size() || n < 1 || n > kMostPages) return std::nullopt;
  return n;
}
}  // namespace

std::optional<std::string> pageRangesFromText(const std::string& text) {
  std::string_view rest = trimmed(text);
  if (rest.empty()) return std::string();
  std::string ranges;
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view part = rest.substr(0, comma);
    std::size_t dash = part.find('-');
    // Without a dash, substr(0, npos) is the whole part. For "1-3, 5" the first part gives 1 and
    // 3, the second gives 5, and the result is "1-3,5".
    auto first = pageNumber(part.substr(0, dash));
    if (!first) return std::nullopt;
    if (!ranges.empty()) ranges += ',';
    ranges += std::to_string(*first);
    if (dash != std::string_view::npos) {
      // "1-2-3" fails here, because "2-3" is not one number.
      auto last = pageNumber(part.substr(dash + 1));
      if (!last || *last < *first) return std::nullopt;
      ranges += '-' + std::to_string(*last);
    }
    if (comma == std::string_view::npos) return ranges;
    // A trailing comma leaves an empty rest, which the next round refuses.
    rest = rest.substr(comma + 1);
  }
}

}  // namespace platform
