#pragma once
// What the session decoder draws into: the session's stream view, or nothing while it cannot
// be shown (the pictures are then consumed without being drawn).
#include <memory>

namespace tandor {

class YUVRGBGLView;

class MoviePlayerDisplayProtocol3 {
 public:
  virtual ~MoviePlayerDisplayProtocol3() = default;
  // Called on the main thread for every picture.
  virtual std::shared_ptr<YUVRGBGLView> getGLView() = 0;
};

}  // namespace tandor
