#pragma once
// The receiver of the older engine's decoded images, called on the main thread.
#include <memory>

#include "session/decoding/GeneratedImage.h"

namespace tandor {

class UpdateMovieImageProtocol {
 public:
  virtual ~UpdateMovieImageProtocol() = default;
  virtual void updateMovieImage(std::shared_ptr<GeneratedImage> image) = 0;
};

}  // namespace tandor
