#pragma once
// Writes a picture as a JPEG file, atomically.
#include <cstdint>
#include <filesystem>

namespace tandor {

enum class JpegPixelLayout { RGB, RGBA };

// `pitch` bytes per row; answers false when the picture cannot be encoded or written.
bool writeJpegFile(const std::filesystem::path& path, const std::uint8_t* pixels, int width, int pitch, int height,
                   JpegPixelLayout layout, int quality);

}  // namespace tandor
