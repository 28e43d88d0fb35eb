#include "common/PlaylistExpander.h"

#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"

namespace tandor {
namespace text = platform::text;

namespace {
std::vector<std::string> splitLines(const std::string& body) {
  return text::split(body, body.find('\n') != std::string::npos ? "\n" : "\r");
}

bool isWebAddress(const platform::Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }
}  // namespace

std::optional<std::vector<std::string>> PlaylistExpander::expand(const std::string& playlistAddress) {
  auto playlist = platform::Url::parse(playlistAddress);
  if (!playlist) return std::nullopt;
  PlaylistExpander expander;
  return expander.expandPlaylist(*playlist, 1);
}

std::optional<std::vector<std::string>> PlaylistExpander::expandPlaylist(const platform::Url& playlist, int depth) {
  fetched_.insert(playlist.string());
  auto result = platform::HttpClient::performSynchronously({.url = playlist.string()});
  if (result.error || !result.response.isSuccess()) return std::nullopt;

  std::vector<std::string> segments;
  for (const auto& rawLine : splitLines(result.body)) {
    std::string line = text::trimWhitespaceAndNewlines(rawLine);
    if (line.empty() || text::startsWith(line, "#")) continue;
    bool nested = rawLine.find(".m3u8") != std::string::npos;
    auto address = playlist.resolve(line);
    if (!address || !isWebAddress(*address)) continue;
    if (!nested) {
      segments.push_back(address->string());
    } else if (depth < kMaxDepth && !fetched_.contains(address->string())) {
      if (auto inner = expandPlaylist(*address, depth + 1))
        segments.insert(segments.end(), inner->begin(), inner->end());
    }
  }
  return segments;
}

}  // namespace tandor
