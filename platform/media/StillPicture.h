#pragma once
// One picture of a file's first video stream (a movie, or an image that FFmpeg's image
// decoders read: PNG, JPEG, GIF, BMP, TIFF, ICO/CUR), shown upright and in proportion (the
// stream's display matrix, a photo's EXIF orientation, the sample aspect ratio), converted with
// point sampling to RGB or RGBA at a size of the caller's choice. Paths are UTF-8.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/JpegWriting.h"
#include "platform/media/PictureTurn.h"

struct AVFormatContext;
struct AVCodecContext;

namespace platform {

struct Picture {
  int width = 0;
  int height = 0;
  int stride = 0;
  PixelLayout layout = PixelLayout::RGB;
  std::vector<std::uint8_t> bytes;

  PixelRows rows() const { return {bytes.data(), width, height, stride, layout}; }
};

// `image` stretched to `width` x `height` with point sampling; nullopt for an empty image.
std::optional<Picture> scaleImage(const RGBAImage& image, int width, int height, PixelLayout layout);

class StillPicture {
 public:
  // The most pixels a picture is decoded at (4096 x 4096, as for pictures of pages): larger JPEG
  // pictures are scaled down while decoding, larger pictures of other kinds give no picture.
  static constexpr long long kMaxDecodedPixels = 1LL << 24;
  // The most bytes of the file read for it (opening, seeking and decoding together): a file that
  // keeps the demuxer reading without a picture (garbage, or a header before gigabytes of zeros)
  // gives none once this is spent, instead of holding its caller for minutes.
  static constexpr long long kMostBytesRead = 512LL << 20;
  // nullptr when the file cannot be opened, has no video stream or no decoder for it.
  static std::unique_ptr<StillPicture> open(const std::string& path);
  ~StillPicture();
  StillPicture(const StillPicture&) = delete;
  StillPicture& operator=(const StillPicture&) = delete;

  // The size of the picture as stored, before any turn or widening of its samples.
  int width() const;
  int height() const;
  // The container's duration in seconds; 0 when unknown.
  double durationSeconds() const;
  // Seeks the stream to `seconds` (in its time base). Without `keyFrameBefore` FFmpeg's own
  // choice (no flags); with it, the key frame at or before the time.
  bool seek(double seconds, bool keyFrameBefore);
  // The size to convert a picture to, from the size it is shown at upright and in proportion.
  using SizeFor = std::function<UprightSize(UprightSize upright)>;
  // The next decoded picture, upright, at the size `sizeFor` gives; nullopt when the file ends
  // without one.
  std::optional<Picture> nextPicture(const SizeFor& sizeFor, PixelLayout layout);

 private:
  StillPicture() = default;

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  int stream_ = -1;
  PictureTurn streamTurn_;
};

}  // namespace platform
