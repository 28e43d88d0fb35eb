#pragma once
// Pictures written as JPEG files (libjpeg-turbo).
#include <cstdint>
#include <filesystem>

#include "platform/ui/RGBAImage.h"

namespace platform {

enum class PixelLayout { RGB, RGBA };

struct PixelRows {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next
  PixelLayout layout = PixelLayout::RGBA;
};

inline PixelRows pixelRowsOf(const RGBAImage& image) {
  return {image.pixels.data(), image.width, image.height, image.width * 4, PixelLayout::RGBA};
}

// `quality` from 0.0 to 1.0. Atomically: the file is the whole picture or stays as it was;
// otherwise it is written in place. False when the picture is empty or cannot be encoded or
// written.
bool writeJpeg(const PixelRows& picture, double quality, const std::filesystem::path& path, bool atomically);

}  // namespace platform
