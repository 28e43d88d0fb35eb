#include "session/decoding/ScreenPictureConverter.h"

#include <algorithm>
#include <cmath>
#include <span>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace tandor {

namespace {

// The words of a ScreenImage: A, R, G, B from the top byte down, in the machine's byte order.
constexpr AVPixelFormat kScreenFormat = AV_PIX_FMT_RGB32;
// The luma weights of the fragment program's grey, in 1/65536ths (they add up to 65536).
constexpr std::int64_t kRedWeight = 19595, kGreenWeight = 38470, kBlueWeight = 7471;
// The scaler's vector code writes whole blocks of pixels: past the end of a row, up to 14
// pixels here, and one more for a row of odd width (see convert), which on the last row lie
// beyond the picture. The target keeps room for them.
constexpr std::size_t kWriteSlack = 32;

std::uint8_t clampToByte(std::int64_t value) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255)); }

}  // namespace

ScreenPictureConverter::~ScreenPictureConverter() { sws_freeContext(scaler_); }

bool ScreenPictureConverter::convert(const PictureData& picture, int width, int height,
                                     const PictureAdjustments& adjustments, int targetWidth, int targetHeight,
                                     platform::ScreenImage& target) {
  const std::uint8_t* const planes[] = {picture.plane(0), picture.plane(1), picture.plane(2)};
  return convert(planes, picture.linesize(), width, height, adjustments, targetWidth, targetHeight, target);
}

bool ScreenPictureConverter::convert(const std::uint8_t* const planes[3], const int linesizes[3], int width,
                                     int height, const PictureAdjustments& adjustments, int targetWidth,
                                     int targetHeight, platform::ScreenImage& target) {
  if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) return false;
  if (!planes[0] || !planes[1] || !planes[2]) return false;
  // Every format the view draws has the planes of plain 4:2:0, and the view reads them all as
  // limited range, whatever range the format declares.
  // The scaler makes rows of an odd width by interpolating the colour at every pixel, several
  // times slower than at an even width: an odd row is made one pixel longer, and the rows are
  // laid out at the image's width all the same. They are written top to bottom, so the extra
  // pixel of each row lands on the first of the next one before that row is written; the last
  // row's goes into the slack.
  const int scaledWidth = targetWidth + (targetWidth & 1);
  scaler_ = sws_getCachedContext(scaler_, width, height, AV_PIX_FMT_YUV420P, scaledWidth, targetHeight, kScreenFormat,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_) return false;
  target.width = targetWidth;
  target.height = targetHeight;
  target.opaque = true;
  target.pixels.resize(static_cast<std::size_t>(targetWidth) * targetHeight + kWriteSlack);
  const std::uint8_t* const in[] = {planes[0], planes[1], planes[2], nullptr};
  const int inStrides[] = {linesizes[0], linesizes[1], linesizes[2], 0};
  std::uint8_t* const out[] = {reinterpret_cast<std::uint8_t*>(target.pixels.data()), nullptr, nullptr, nullptr};
  const int outStrides[] = {targetWidth * 4, 0, 0, 0};
  sws_scale(scaler_, in, inStrides, 0, height, out, outStrides);
  if (!adjustments.changeNothing()) adjust(adjustments, target);
  return true;
}

// As the fragment program: the grey of the colour, mixed with it by the colour factor and
// clamped, then each channel raised to 1 / gamma.
void ScreenPictureConverter::adjust(const PictureAdjustments& adjustments, platform::ScreenImage& target) {
  if (tableGamma_ != adjustments.gamma) {
    for (int channel = 0; channel < 3; ++channel) {
      const double exponent = 1.0 / adjustments.gamma[channel];
      for (int value = 0; value < 256; ++value) {
        gammaTables_[channel][value] = clampToByte(std::lround(255.0 * std::pow(value / 255.0, exponent)));
      }
    }
    tableGamma_ = adjustments.gamma;
  }
  const std::span pixels(target.pixels.data(), static_cast<std::size_t>(target.width) * target.height);
  const auto& red = gammaTables_[0];
  const auto& green = gammaTables_[1];
  const auto& blue = gammaTables_[2];
  auto pack = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
  };
  if (adjustments.color == 1) {
    for (std::uint32_t& p : pixels) p = pack(red[p >> 16 & 0xFF], green[p >> 8 & 0xFF], blue[p & 0xFF]);
    return;
  }
  const std::int64_t color = std::llround(static_cast<double>(adjustments.color) * 65536);
  for (std::uint32_t& p : pixels) {
    const std::int64_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    const std::int64_t grey = kRedWeight * r + kGreenWeight * g + kBlueWeight * b;  // in 1/65536ths
    auto mixed = [&](std::int64_t value) {
      return clampToByte((grey + (((value << 16) - grey) * color >> 16) + 32768) >> 16);
    };
    p = pack(red[mixed(r)], green[mixed(g)], blue[mixed(b)]);
  }
}

platform::RGBAImage ScreenPictureConverter::toRGBA(const platform::ScreenImage& image, int width, int height) {
  platform::RGBAImage result;
  if (image.isEmpty() || width <= 0 || height <= 0) return result;
  SwsContext* scaler = sws_getContext(image.width, image.height, kScreenFormat, width, height, AV_PIX_FMT_RGBA,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler) return result;
  result.width = width;
  result.height = height;
  // Room for the scaler's writes past the last row, dropped once it is done.
  const std::size_t size = static_cast<std::size_t>(width) * height * 4;
  result.pixels.resize(size + kWriteSlack * 4);
  const std::uint8_t* const in[] = {reinterpret_cast<const std::uint8_t*>(image.pixels.data()), nullptr, nullptr,
                                    nullptr};
  const int inStrides[] = {image.width * 4, 0, 0, 0};
  std::uint8_t* const out[] = {result.pixels.data(), nullptr, nullptr, nullptr};
  const int outStrides[] = {width * 4, 0, 0, 0};
  sws_scale(scaler, in, inStrides, 0, image.height, out, outStrides);
  sws_freeContext(scaler);
  result.pixels.resize(size);
  // The screen's picture is opaque whatever its alpha bytes hold.
  for (std::size_t alpha = 3; alpha < result.pixels.size(); alpha += 4) result.pixels[alpha] = 0xFF;
  return result;
}

}  // namespace tandor
