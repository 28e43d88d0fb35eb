#pragma once
// The picture size that an H.264 sequence parameter set declares, read before anything is
// decoded: a decoder sizes its buffers by it, so a stream can be judged by its size before it
// costs memory or time.
#include <cstdint>
#include <optional>
#include <span>

namespace tandor {

struct PictureSize {
  int width = 0;
  int height = 0;
  std::int64_t pixels() const { return static_cast<std::int64_t>(width) * height; }
  bool operator==(const PictureSize&) const = default;
};

// `nal`: one sequence parameter set NAL unit, from its header byte on (emulation prevention
// bytes still in it); bytes after it do no harm. The size shown, after cropping; nullopt when
// the unit is not a sequence parameter set, is cut short, or declares no valid size.
std::optional<PictureSize> sequenceParameterSetPictureSize(std::span<const std::uint8_t> nal);

}  // namespace tandor
