#pragma once
// The preview of a document shown in a web view: the picture its page last painted, at the web
// view's size, written as JPEG atomically.
#include <string>

#include "platform/ui/RGBAImage.h"

namespace tandor {

// False when the picture is empty or cannot be written.
bool writeDocumentPreview(const platform::RGBAImage& picture, const std::string& path, double quality);

}  // namespace tandor
