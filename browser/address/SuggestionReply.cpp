/*
 * Extracts suggestion texts from a feed reply by plain searching, without an XML parser.
 * suggestionValues looks for an opening mark and the element end after it, cuts out the value
 * between them and hands it to decodeCharacterReferences. That function tries each reference as a
 * number first, then as one of the known names.
 */
#include "browser/address/SuggestionReply.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "platform/foundation/Text.h"
#include "platform/net/PercentEncoding.h"

namespace tandor {
namespace {
constexpr std::string_view kValueStart = "data=\"";
constexpr std::string_view kElementEnd = "/>";

// The position returned counts from the start of `text`, not from `from`. A `from` past the end
// gives npos, where the iterator sum would be out of range.
std::size_t findNoCase(std::string_view text, std::string_view part, std::size_t from) {
  if (from > text.size()) return std::string_view::npos;
  auto it = std::search(
      text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), part.begin(), part.end(), [](char a, char b) {
        // std::tolower is undefined for negative values other than EOF, which bytes of non-ASCII
        // text can be where char is signed.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
      });
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

// The code point of a numeric reference's body ("#65", "#x41"), or nothing when it is none.
bool numericReference(std::string_view body, std::uint32_t& code) {
  if (body.size() < 2 || body[0] != '#') return false;
  bool hex = body[1] == 'x' || body[1] == 'X';
  auto digits = body.substr(hex ? 2 : 1);
  // Eight digits at most keep the sum within 32 bits: 99999999 in decimal, 0xFFFFFFFF in hex.
  if (digits.empty() || digits.size() > 8) return false;
  code = 0;
  for (char c : digits) {
    int value;
    if (c >= '0' && c <= '9')
      value = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      value = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      value = c - 'A' + 10;
    else
      return false;
    // "#x41" gives 4, then 4 * 16 + 1 = 65, the letter "A".
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
  }
  // Zero, surrogates and values above the Unicode range are turned down, which leaves the
  // reference in the text as it was written.
  return code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}
}  // namespace

std::string decodeCharacterReferences(std::string_view text) {
  static const std::pair<std::string_view, char> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // The nearest ";" may belong to a later reference. In "a & b &lt; c" the first "&" gets the
    // body " b &lt", matches nothing and is copied alone; the scan then reaches "&lt;" and decodes
    // it.
    auto end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    if (end != std::string_view::npos) {
      auto body = text.substr(i + 1, end - i - 1);
      std::uint32_t code;
      if (numericReference(body, code)) {
        platform::text::appendUtf8(out, code);
        i = end + 1;
        continue;
      }
      auto named =
          std::find_if(std::begin(kNamed), std::end(kNamed), [&](const auto& entry) { return entry.first == body; });
      if (named != std::end(kNamed)) {
        out.push_back(named->second);
        // Going on behind the ";" means that decoded text is not decoded again: "&amp;lt;" gives
        // "&lt;".
        i = end + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::vector<std::string> suggestionValues(std::string_view reply) {
  std::vector<std::string> values;
  if (!platform::text::isValidUtf8(reply)) return values;
  auto start = findNoCase(reply, kValueStart, 0);
  while (start != std::string_view::npos) {
    auto end = findNoCase(reply, kElementEnd, start + 1);
    // An element cut off before its end is left out; the values found so far are still returned.
    if (end == std::string_view::npos) break;
    auto valueStart = start + kValueStart.size();
    // The value ends at the last quote before "/>" (in a well-formed reply, the byte just before
    // it); an element with no closing quote of its own ends the scan like an empty value.
    auto quote = end > valueStart ? reply.rfind('"', end - 1) : std::string_view::npos;
    if (quote == std::string_view::npos || quote <= valueStart) break;
    // In `data="tea"/>` the value starts at 6, "/>" is at 10 and the quote at 9, so three bytes
    // are taken.
    values.push_back(decodeCharacterReferences(reply.substr(valueStart, quote - valueStart)));
    start = findNoCase(reply, kValueStart, end + kElementEnd.size());
  }
  return values;
}

}  // namespace tandor
