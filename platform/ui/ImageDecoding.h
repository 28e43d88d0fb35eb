#pragma once
// Decoding of PNG, JPEG and GIF bytes into pixels.
#include "platform/foundation/Value.h"
#include "platform/ui/RGBAImage.h"

namespace platform {

// The pixels of PNG or JPEG bytes, or of a GIF's first frame; an empty image for anything else or broken bytes.
RGBAImage decodeImage(const Data& bytes);

}  // namespace platform
