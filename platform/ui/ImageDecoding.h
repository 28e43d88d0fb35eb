#pragma once
// Decoding of PNG, JPEG and GIF bytes into pixels.
#include "platform/foundation/Value.h"
#include "platform/ui/RGBAImage.h"

namespace platform {

// Pictures of more pixels than this (4096 x 4096, 64 MB decoded) are not decoded: a header of a
// few bytes can ask for gigabytes. The media player's still pictures keep the same limit.
inline constexpr long long kMaxDecodedImagePixels = 1LL << 24;

// The pixels of PNG or JPEG bytes, or of a GIF's first frame; an empty image for anything else,
// broken bytes, or a picture beyond kMaxDecodedImagePixels.
RGBAImage decodeImage(const Data& bytes);

}  // namespace platform
