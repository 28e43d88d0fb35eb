#pragma once
// The common metadata of an audio file, read through FFmpeg: the album, artist and title tags
// and every attached picture (the artwork), in the order the file holds them.
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

inline constexpr const char* kMetadataAlbumName = "albumName";
inline constexpr const char* kMetadataArtist = "artist";
inline constexpr const char* kMetadataTitle = "title";
inline constexpr const char* kMetadataArtwork = "artwork";

struct MetadataItem {
  std::string commonKey;
  std::optional<std::string> stringValue;  // the tags
  std::optional<Data> data;                // the artwork's image bytes
};

// Empty when the file cannot be read. The path is UTF-8.
std::vector<MetadataItem> readCommonMetadata(const std::string& path);

}  // namespace platform
