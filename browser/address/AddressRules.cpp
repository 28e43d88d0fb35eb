/*
 * Sorts text into three outcomes: load it, search for it, or refuse it. addressForTypedText runs
 * its tests in a fixed order and the first that matches decides, with searchAddress as one of the
 * last; suggestionAddress has a shorter test of its own and does not refuse. No state is kept
 * between calls, and the caller supplies the search prefix.
 */
#include "browser/address/AddressRules.h"

#include "platform/net/AddressText.h"
#include "platform/net/PercentEncoding.h"

namespace tandor {
namespace {
bool isLocalhost(const std::string& text) {
  // An exact, case-sensitive match: "localhost/a" passes, while "localhosts" goes on to the later
  // tests.
  return text == "localhost" || text.starts_with("localhost/") || text.starts_with("localhost?");
}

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
  // A host with a port would read as a scheme ("localhost:8080"): it is looked at first.
  if (platform::beginsWithHostAndPort(text) || isLocalhost(text)) {
    return {"http://" + platform::blanksEncoded(text), false};
  }
  const auto start = text.find_first_not_of(" \t");
  // Leading blanks and tabs are skipped for this test only. It stands before the scheme and search
  // steps, so that a script address reaches neither.
  if (start != std::string::npos && platform::leadingScheme(text.substr(start)) == "javascript") {
    return {"", false, true};
  }
  if (auto address = platform::addressWithScheme(text)) return {*address, false};
  // "word" and "a.b c" are searched for; "example.org" goes on to be loaded.
  if (contains(text, " ") || !contains(text, ".")) return {searchAddress(searchPrefix, text), true};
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
