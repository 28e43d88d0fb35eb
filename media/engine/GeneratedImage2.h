#pragma once
// One decoded picture on its way to the screen, with its time and the next picture's time
// (-1 marks the last picture of the stream), and the reset it was decoded after: a picture from
// before a seek is never shown after it.
#include <memory>

#include "session/decoding/PictureData.h"

namespace tandor {

struct GeneratedImage2 {
  static constexpr double kLastPicture = -1;
  std::shared_ptr<PictureData> picture;
  double videoPTS = 0;
  double nextVideoPTS = 0;
  unsigned generation = 0;
};

}  // namespace tandor
