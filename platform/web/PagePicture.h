#pragma once
// A page picture as the engine sends it (PNG or JPEG bytes in base64) turned into pixels.
#include <string_view>

#include "platform/ui/RGBAImage.h"

namespace platform {

// An empty image when the text is not base64 or the bytes are no picture.
RGBAImage decodePagePicture(std::string_view encoded);

}  // namespace platform
