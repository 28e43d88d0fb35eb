/*
 * Turns a Range header into parts in one pass over its comma-separated pieces. Each piece is
 * trimmed and handed to parseRange, whose verdict keeps it, drops it or makes byteRanges ignore
 * the header by returning the default answer, Whole. Running counts of pieces and bytes stop the
 * pass early.
 */
#include "platform/net/ByteRangeRequest.h"

#include <algorithm>
#include <charconv>

namespace platform {
namespace {

// The whole text as a decimal number, nullopt otherwise (empty, signs, blanks, overflow).
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first non-digit, so "12x" is caught only by comparing the end.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

enum class Spec { Malformed, Beyond, Part };

// One "first-last", "first-" or "-suffix" of the header, cut to the resource.
Spec parseRange(std::string_view text, std::uint64_t size, ByteRange& range) {
  auto dash = text.find('-');
  if (dash == std::string_view::npos) return Spec::Malformed;
  auto first = number(text.substr(0, dash));
  auto last = number(text.substr(dash + 1));
  if (!first) {
    // The dash must come first: "x-5" also lacks a first number but is no suffix.
    if (!last || dash != 0) return Spec::Malformed;
    if (*last == 0 || size == 0) return Spec::Beyond;
    // "-500" of 200 bytes gives the whole resource, {0, 200}; of 1000 bytes, {500, 500}.
    std::uint64_t length = std::min(*last, size);
    range = {size - length, length};
    return Spec::Part;
  }
  // An empty last means "to the end"; "5-x" has no number either, but text after the dash.
  if (dash + 1 < text.size() && (!last || *last < *first)) return Spec::Malformed;
  if (*first >= size) return Spec::Beyond;
  // The size is at least 1 here, so size - 1 cannot wrap. "0-499" of 300 bytes ends at 299, length
  // 300.
  std::uint64_t end = last ? std::min(*last, size - 1) : size - 1;
  range = {*first, end - *first + 1};
  return Spec::Part;
}

}  // namespace

ByteRangeAnswer byteRanges(std::optional<std::string_view> header, std::uint64_t size) {
  using Kind = ByteRangeAnswer::Kind;
  constexpr std::string_view kUnit = "bytes=";
  if (!header || header->substr(0, kUnit.size()) != kUnit) return {};
  std::string_view rest = header->substr(kUnit.size());
  ByteRangeAnswer answer{Kind::Parts, {}};
  std::uint64_t total = 0;
  std::size_t asked = 0;
  while (true) {
    auto comma = rest.find(',');
    auto text = trimmed(rest.substr(0, comma));
    if (!text.empty()) {
      if (++asked > kMostByteRanges) return {};
      ByteRange range;
      switch (parseRange(text, size, range)) {
        case Spec::Malformed: return {};
        // Still counted in asked, so a header with only such ranges ends as Unsatisfiable, not
        // Whole.
        case Spec::Beyond: break;
        case Spec::Part:
          total += range.length;
          // "0-99,50-149" of 120 bytes adds 100 and 70, which is over 120.
          if (total > size) return {};
          answer.parts.push_back(range);
          break;
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (asked == 0) return {};
  if (answer.parts.empty()) return {Kind::Unsatisfiable, {}};
  return answer;
}

}  // namespace platform
