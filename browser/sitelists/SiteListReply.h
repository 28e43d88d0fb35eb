#pragma once
// The site-list file: blacklist entries separated by ":", then optionally the entry
// "whiteliststart" and whitelist entries. Leading header entries name the service's version
// ("Version"), its play and download switches ("PPlay", "PDload") and the newest application
// versions ("PPhoneV", "PPadV"), in that order, each followed by its value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandor {

inline constexpr const char* kWhitelistMarker = "whiteliststart";

struct SiteListReply {
  std::optional<std::string> version, play, download, phoneVersion, padVersion;
  std::vector<std::string> blacklist;
  std::optional<std::vector<std::string>> whitelist;  // only when the marker is present
};

SiteListReply parseSiteListReply(std::string_view text);

// Whether `url` contains one of the entries; empty entries match nothing.
bool containsAnyEntry(const std::string& url, const std::vector<std::string>& entries);

}  // namespace tandor
