#pragma once
// Still pictures of a movie, as the platform's movie player hands them out (a content address
// that FFmpeg opens: a UTF-8 path or a URL).
#include <optional>
#include <string>

#include "platform/media/StillPicture.h"

namespace platform {

enum class MovieTimeOption { NearestKeyFrame, Exact };

class MovieThumbnails {
 public:
  // The picture at `seconds` at the movie's own size, upright and in proportion (RGBA); with NearestKeyFrame the key
  // frame at or before that time. nullopt when the movie has no picture there.
  static std::optional<Picture> thumbnailImageAtTime(const std::string& contentURL, double seconds,
                                                     MovieTimeOption option);
};

}  // namespace platform
