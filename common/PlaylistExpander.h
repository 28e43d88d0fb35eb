#pragma once
// Expansion of an m3u8 playlist into the addresses of its segments, following nested playlists.
// Each playlist is fetched with a synchronous GET on the calling thread; on a worker thread, a
// cancellation stops the expansion before its next fetch.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/net/Url.h"

namespace tandor {

class PlaylistExpander {
 public:
  // How many playlists deep nested playlists are followed (the first playlist is level 1).
  static constexpr int kMaxDepth = 8;
  // How many playlists one expansion fetches in all: a server that names ever more of them
  // (each a fetch that may wait for its answer) cannot keep the expansion going without end.
  static constexpr std::size_t kMaxPlaylists = 64;

  // One address line of a playlist, resolved; `nested` when it names another playlist.
  struct Entry {
    platform::Url address;
    bool nested = false;
  };

  // The segment addresses in playlist order; nullopt when the playlist cannot be fetched or is
  // not answered with a 2xx status. Comment and tag lines ("#...") are skipped; relative lines
  // are resolved against the playlist's address (RFC 3986); a line naming ".m3u8" is a nested
  // playlist, expanded in place unless it was already fetched, lies too deep or comes after
  // kMaxPlaylists were fetched. nullopt too when the calling worker thread is cancelled first.
  static std::optional<std::vector<std::string>> expand(const std::string& playlistAddress);
  // The http and https addresses that one fetched playlist body lists, in order.
  static std::vector<Entry> entries(const platform::Url& playlist, const std::string& body);

 private:
  PlaylistExpander() = default;
  std::optional<std::vector<std::string>> expandPlaylist(const platform::Url& playlist, int depth);

  std::set<std::string> fetched_;
};

}  // namespace tandor
