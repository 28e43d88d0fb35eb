/*
 * Cuts the list text at its colons, splits off the whitelist at the marker, then peels the known
 * headers from the front; what remains is the blacklist. It also provides the substring match that
 * both list checks use.
 */
#include "browser/sitelists/SiteListReply.h"

#include <algorithm>

namespace tandor {
namespace {
// Empty pieces are kept: "a::b" gives "a", "" and "b", and an empty text gives one empty entry. An
// entry can't itself contain a colon.
std::vector<std::string> splitEntries(std::string_view text) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (true) {
    auto end = text.find(':', start);
    entries.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return entries;
    start = end + 1;
  }
}

std::string trimBlanksAndTabs(const std::string& text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// When the first entry holds `name`, removes it and answers its value from `from` on.
std::optional<std::string> takeHeader(std::vector<std::string>& entries, const char* name, std::size_t from) {
  if (entries.empty() || entries.front().find(name) == std::string::npos) return std::nullopt;
  std::string entry = entries.front();
  entries.erase(entries.begin());
  return trimBlanksAndTabs(from < entry.size() ? entry.substr(from) : std::string());
}
}  // namespace

SiteListReply parseSiteListReply(std::string_view text) {
  SiteListReply reply;
  auto entries = splitEntries(text);
  // The marker counts as an entry wherever it stands.
  auto marker = std::find(entries.begin(), entries.end(), kWhitelistMarker);
  if (marker != entries.end()) {
    // Copied before the erase, which invalidates the marker's iterator. A marker at the very end
    // gives a whitelist that is present but empty.
    reply.whitelist = std::vector<std::string>(marker + 1, entries.end());
    entries.erase(marker, entries.end());
  }
  // Each call sees only the current first entry, so the order matters and a header out of turn
  // stays in the blacklist. "Version 2:PPlay1:bad.com" gives version "2", play "1" and the
  // blacklist "bad.com".
  reply.version = takeHeader(entries, "Version", 7);
  reply.play = takeHeader(entries, "PPlay", 5);
  reply.download = takeHeader(entries, "PDload", 6);
  reply.phoneVersion = takeHeader(entries, "PPhoneV", 7);
  reply.padVersion = takeHeader(entries, "PPadV", 5);
  reply.blacklist = std::move(entries);
  return reply;
}

bool containsAnyEntry(const std::string& url, const std::vector<std::string>& entries) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const std::string& entry) { return !entry.empty() && url.find(entry) != std::string::npos; });
}

}  // namespace tandor
