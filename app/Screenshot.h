#pragma once
// The whole screen, as the program shows it, saved as a picture.
#include <filesystem>

namespace tandor {

// Draws the key window and the layers above it at the main screen's size in pixels and writes
// them as a PNG file (atomically); logs the outcome and answers whether it was written.
bool writeScreenshot(const std::filesystem::path& path);

}  // namespace tandor
