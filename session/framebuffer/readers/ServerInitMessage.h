#pragma once
// The server's init message as this engine takes it: the rendering server sends 8 bytes of its
// own in its place, and the display is always 1100 x 1100 in the standard pixel format.
#include "session/framebuffer/readers/PixelFormat.h"

namespace tandor {

struct ServerInitMessage {
  static constexpr std::size_t kWireSize = 8;
  static constexpr int kWidth = 1100;
  static constexpr int kHeight = 1100;

  int width = kWidth;
  int height = kHeight;
  PixelFormat pixelFormat = PixelFormat::standard();
};

}  // namespace tandor
