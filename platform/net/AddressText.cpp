/*
 * Recognises and tidies addresses by scanning characters from the front, without a full URL parse.
 * addressWithScheme builds on leadingScheme and blanksEncoded, while beginsWithHostAndPort works
 * alone; no state is kept between calls.
 */
#include "platform/net/AddressText.h"

#include <cctype>

namespace platform {
namespace {
// The cast matters in these helpers: passing a negative char to the cctype functions is undefined
// behaviour.
bool isSchemeChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }
bool isHostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
}  // namespace

std::optional<std::string> leadingScheme(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  std::size_t end = 1;
  while (end < text.size() && isSchemeChar(text[end])) ++end;
  // A host before a port passes too: "localhost:80" yields "localhost", so a scheme found here
  // does not rule out beginsWithHostAndPort.
  if (end == text.size() || text[end] != ':') return std::nullopt;
  std::string scheme = text.substr(0, end);
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

std::optional<std::string> addressWithScheme(const std::string& text) {
  auto scheme = leadingScheme(text);
  if (!scheme || text.compare(scheme->size(), 3, "://") != 0) return std::nullopt;
  return *scheme + blanksEncoded(text.substr(scheme->size()));
}

bool beginsWithHostAndPort(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && isHostChar(text[at])) ++at;
  if (at == 0 || at == text.size() || text[at] != ':') return false;
  std::size_t digits = ++at;
  while (at < text.size() && isDigit(text[at])) ++at;
  if (at == digits || at - digits > 5) return false;
  return at == text.size() || text[at] == '/' || text[at] == '?' || text[at] == '#';
}

std::string blanksEncoded(const std::string& text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    if (c == ' ') {
      encoded += "%20";
    } else {
      encoded += c;
    }
  }
  return encoded;
}

}  // namespace platform
