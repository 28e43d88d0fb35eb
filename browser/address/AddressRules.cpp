#include "browser/address/AddressRules.h"

#include "platform/net/PercentEncoding.h"

namespace tandor {
namespace {
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void removeAll(std::string& text, const std::string& part) {
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}
}  // namespace

std::string searchAddress(const std::string& searchPrefix, const std::string& text) {
  std::string term = text;
  removeAll(term, "http://");
  removeAll(term, "https://");
  return searchPrefix + platform::percentEncodeQueryComponent(term);
}

TypedAddress addressForTypedText(const std::string& text, const std::string& searchPrefix) {
  if (contains(text, " ") || !contains(text, ".")) return {searchAddress(searchPrefix, text), true};
  if (startsWith(text, "http://") || startsWith(text, "https://")) return {text, false};
  return {"http://" + text, false};
}

std::string suggestionAddress(const std::string& suggestion, const std::string& searchPrefix) {
  if (contains(suggestion, ".") && !contains(suggestion, " ")) {
    if (contains(suggestion, "http://") || contains(suggestion, "https://")) return suggestion;
    return "http://" + suggestion;
  }
  return searchPrefix + platform::percentEncodeQueryComponent(suggestion);
}

}  // namespace tandor
