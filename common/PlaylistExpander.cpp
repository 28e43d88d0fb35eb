/*
 * Turns a playlist address into a flat list of segment addresses. expandPlaylist fetches one
 * playlist, has entries parse its body, and calls itself for nested ones. The fetched_ set is
 * shared by the whole recursion and serves both the repeat check and the total limit.
 */
#include "common/PlaylistExpander.h"

#include "platform/foundation/Text.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/net/HttpClient.h"

namespace tandor {
namespace text = platform::text;

namespace {
// Bodies with CRLF endings split at the line feed; the carriage return left on each line is
// trimmed off in entries.
std::vector<std::string> splitLines(const std::string& body) {
  return text::split(body, body.find('\n') != std::string::npos ? "\n" : "\r");
}

bool isWebAddress(const platform::Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }
}  // namespace

std::optional<std::vector<std::string>> PlaylistExpander::expand(const std::string& playlistAddress) {
  auto playlist = platform::Url::parse(playlistAddress);
  if (!playlist) return std::nullopt;
  // A new expander for each call, so fetched_ starts empty.
  PlaylistExpander expander;
  return expander.expandPlaylist(*playlist, 1);
}

std::vector<PlaylistExpander::Entry> PlaylistExpander::entries(const platform::Url& playlist, const std::string& body) {
  std::vector<Entry> found;
  for (const auto& rawLine : splitLines(body)) {
    std::string line = text::trimWhitespaceAndNewlines(rawLine);
    if (line.empty() || text::startsWith(line, "#")) continue;
    auto address = playlist.resolve(line);
    if (!address || !isWebAddress(*address)) continue;
    found.push_back({*address, rawLine.find(".m3u8") != std::string::npos});
  }
  return found;
}

std::optional<std::vector<std::string>> PlaylistExpander::expandPlaylist(const platform::Url& playlist, int depth) {
  if (platform::WorkerThread::currentThreadIsCancelled()) return std::nullopt;
  // Recorded before the fetch, so a playlist that names itself is not fetched again, and failed
  // fetches count towards the limit too.
  fetched_.insert(playlist.string());
  auto result = platform::HttpClient::performSynchronously({.url = playlist.string()});
  if (result.error || !result.response.isSuccess()) return std::nullopt;

  std::vector<std::string> segments;
  for (const auto& entry : entries(playlist, result.body)) {
    if (!entry.nested) {
      segments.push_back(entry.address.string());
    } else if (depth < kMaxDepth && fetched_.size() < kMaxPlaylists && !fetched_.contains(entry.address.string())) {
      // A nested playlist that gives nullopt adds no segments, and the loop goes on with the next
      // entry.
      if (auto inner = expandPlaylist(entry.address, depth + 1))
        segments.insert(segments.end(), inner->begin(), inner->end());
    }
  }
  return segments;
}

}  // namespace tandor
