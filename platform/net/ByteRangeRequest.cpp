#include "platform/net/ByteRangeRequest.h"

#include <charconv>

namespace platform {
namespace {

// The whole text as a decimal number, nullopt otherwise (empty, signs, blanks, overflow).
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

ByteRangeAnswer singleByteRange(std::optional<std::string_view> header, std::uint64_t size) {
  using Kind = ByteRangeAnswer::Kind;
  constexpr std::string_view kUnit = "bytes=";
  if (!header || header->substr(0, kUnit.size()) != kUnit) return {};
  std::string_view rangeText = header->substr(kUnit.size());
  auto dash = rangeText.find('-');
  if (dash == std::string_view::npos || rangeText.find(',') != std::string_view::npos) return {};
  auto first = number(rangeText.substr(0, dash));
  auto last = number(rangeText.substr(dash + 1));
  if (!first) {
    // "-N": the last N bytes.
    if (!last || dash != 0) return {};
    if (*last == 0 || size == 0) return {Kind::Unsatisfiable};
    std::uint64_t length = std::min(*last, size);
    return {Kind::Part, size - length, length};
  }
  if (dash + 1 < rangeText.size() && (!last || *last < *first)) return {};
  if (*first >= size) return {Kind::Unsatisfiable};
  std::uint64_t end = last ? std::min(*last, size - 1) : size - 1;
  return {Kind::Part, *first, end - *first + 1};
}

}  // namespace platform
