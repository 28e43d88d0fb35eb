#include "platform/media/MovieThumbnails.h"

#include "platform/media/MediaAddress.h"

namespace platform {

std::optional<Picture> MovieThumbnails::thumbnailImageAtTime(const std::string& contentURL, double seconds,
                                                             MovieTimeOption option) {
  auto still = StillPicture::open(mediaInputOf(contentURL));
  if (!still) return std::nullopt;
  // A time beyond the end gives the last key frame rather than nothing.
  still->seek(seconds, option == MovieTimeOption::NearestKeyFrame);
  return still->nextPicture([](UprightSize upright) { return upright; }, PixelLayout::RGBA);
}

}  // namespace platform
