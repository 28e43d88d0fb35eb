#pragma once
// A picture written as a JPEG file at the snapshot's quality (0.1), atomically: the file is
// either the whole picture or left as it was.
#include <filesystem>

#include "platform/gl/GLView.h"

namespace tandor {

// False when the picture is empty or could not be encoded or written.
bool writeJpegFile(const platform::RGBAImage& image, const std::filesystem::path& path);

}  // namespace tandor
