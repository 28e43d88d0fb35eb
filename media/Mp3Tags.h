#pragma once
// What the player shows for an MP3 file: its artwork (the last one in the file) and the tag
// text built from the album, title and artist (the last value of each wins).
#include <optional>
#include <string>
#include <vector>

#include "platform/media/Mp3Metadata.h"

namespace tandor {

struct Mp3Tags {
  std::optional<platform::Data> artwork;
  std::string text;
};

Mp3Tags mp3Tags(const std::vector<platform::MetadataItem>& items);

}  // namespace tandor
