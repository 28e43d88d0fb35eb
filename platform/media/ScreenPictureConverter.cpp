#include "platform/media/ScreenPictureConverter.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <span>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

// The words of a ScreenImage: A, R, G, B from the top byte down, in the machine's byte order.
constexpr AVPixelFormat kScreenFormat = AV_PIX_FMT_RGB32;
// The luma weights of the fragment program's grey, in 1/65536ths (they add up to 65536).
constexpr std::int64_t kRedWeight = 19595, kGreenWeight = 38470, kBlueWeight = 7471;
// The scaler's vector code writes whole blocks of pixels: past the end of a row, up to 14
// pixels here, which on the last row lie beyond the picture. The targets keep room for them.
constexpr std::size_t kWriteSlack = 32;
// The pixels the library's vector code converts at once, at the picture's own size.
constexpr int kBlock = 8;

// The library's AVX2 horizontal scaler loads its samples with gather instructions; it leaves
// it out only on the processors it knows to gather slowly. AMD's later ones are not among them
// yet gather as slowly: on one, a 1080p picture narrowed to 720 lines took 1.7 times as long
// as with the scaler used otherwise, whose pixels are the same bytes. Told once, before the
// first stretcher is made, for every scaler the process makes from then on.
void leaveOutSlowGathers() {
#if defined(__x86_64__) || defined(__i386__)
  static std::once_flag told;
  std::call_once(told, [] {
    if (__builtin_cpu_is("amd")) av_force_cpu_flags(av_get_cpu_flags() | AV_CPU_FLAG_SLOW_GATHER);
  });
#endif
}

std::uint8_t clampToByte(std::int64_t value) {
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
}

}  // namespace

ScreenPictureConverter::~ScreenPictureConverter() {
  sws_freeContext(stretcher_);
  sws_freeContext(colourer_);
  av_freep(&stretched_[0]);
}

// Stretching the planes first and converting at the target's size costs about half of one
// pass that stretches and converts at once: the library writes the screen's format from a
// stretched picture in plain C, while it stretches planes and converts an unstretched picture
// with the processor's vector instructions. Widening both ways, the fast bilinear filter
// interpolates between the same two samples as the plain one, at about half its cost; it takes
// two samples in narrowing too, vertically as well, and so would skip samples there. A picture
// narrowed either way has each target sample average its area of the picture instead: no sample
// is skipped, and the filter is half as wide as the bilinear one's (which spreads over twice the
// area), so that a 4K picture shown at 720 lines costs half as much; a side that widens is then
// interpolated between two samples as before.
bool ScreenPictureConverter::stretch(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
                                     int targetWidth, int targetHeight) {
  const int flags = targetWidth < width || targetHeight < height ? SWS_AREA : SWS_FAST_BILINEAR;
  leaveOutSlowGathers();
  stretcher_ = sws_getCachedContext(stretcher_, width, height, AV_PIX_FMT_YUV420P, targetWidth, targetHeight,
                                    AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr);
  if (!stretcher_) return false;
  if (stretchedWidth_ != targetWidth || stretchedHeight_ != targetHeight) {
    av_freep(&stretched_[0]);
    stretchedWidth_ = stretchedHeight_ = 0;
    if (av_image_alloc(stretched_, stretchedLinesize_, targetWidth, targetHeight, AV_PIX_FMT_YUV420P, 64) < 0) {
      return false;
    }
    stretchedWidth_ = targetWidth;
    stretchedHeight_ = targetHeight;
  }
  const std::uint8_t* const in[] = {planes[0], planes[1], planes[2], nullptr};
  const int inStrides[] = {linesizes[0], linesizes[1], linesizes[2], 0};
  sws_scale(stretcher_, in, inStrides, 0, height, stretched_, stretchedLinesize_);
  return true;
}

bool ScreenPictureConverter::readsFormat(int format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return d && (d->flags & AV_PIX_FMT_FLAG_PLANAR) && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components == 3 &&
         d->log2_chroma_w == 1 && d->log2_chroma_h == 1 && d->comp[0].depth == 8 && d->comp[0].plane == 0 &&
         d->comp[1].plane == 1 && d->comp[2].plane == 2;
}

bool ScreenPictureConverter::convert(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
                                     const PictureAdjustments& adjustments, int targetWidth, int targetHeight,
                                     ScreenImage& target) {
  if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) return false;
  if (!planes[0] || !planes[1] || !planes[2]) return false;
  // Every format the view draws has the planes of plain 4:2:0, and the view reads them all as
  // limited range, whatever range the format declares.
  // The library stretches planes to an odd width by interpolating the colour at every pixel,
  // several times slower than to an even width: an odd row is stretched one pixel longer, and
  // that pixel left out (see below).
  const int scaledWidth = targetWidth + (targetWidth & 1);
  const bool stretched = width != scaledWidth || height != targetHeight;
  if (stretched && !stretch(planes, linesizes, width, height, scaledWidth, targetHeight)) return false;
  const std::uint8_t* const* from = stretched ? stretched_ : planes;
  const int* fromStrides = stretched ? stretchedLinesize_ : linesizes;
  const std::uint8_t* const in[] = {from[0], from[1], from[2], nullptr};
  const int inStrides[] = {fromStrides[0], fromStrides[1], fromStrides[2], 0};
  colourer_ = sws_getCachedContext(colourer_, scaledWidth, targetHeight, AV_PIX_FMT_YUV420P, scaledWidth, targetHeight,
                                   kScreenFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!colourer_) return false;
  target.width = targetWidth;
  target.height = targetHeight;
  target.opaque = true;
  target.pixels.resize(static_cast<std::size_t>(targetWidth) * targetHeight + kWriteSlack);
  // The library converts rows in blocks of kBlock pixels and leaves out a row's last block
  // when that would cross the row's end: rows of another width are converted into rows padded
  // to whole blocks, then copied.
  if (targetWidth % kBlock == 0) {
    std::uint8_t* const out[] = {reinterpret_cast<std::uint8_t*>(target.pixels.data()), nullptr, nullptr, nullptr};
    const int outStrides[] = {targetWidth * 4, 0, 0, 0};
    sws_scale(colourer_, in, inStrides, 0, targetHeight, out, outStrides);
  } else {
    const std::size_t paddedWidth = (scaledWidth + kBlock - 1) / kBlock * kBlock;
    padded_.resize(paddedWidth * targetHeight + kWriteSlack);
    std::uint8_t* const out[] = {reinterpret_cast<std::uint8_t*>(padded_.data()), nullptr, nullptr, nullptr};
    const int outStrides[] = {static_cast<int>(paddedWidth * 4), 0, 0, 0};
    sws_scale(colourer_, in, inStrides, 0, targetHeight, out, outStrides);
    for (int y = 0; y < targetHeight; ++y) {
      std::copy_n(padded_.begin() + static_cast<std::ptrdiff_t>(paddedWidth * y), targetWidth,
                  target.pixels.begin() + static_cast<std::ptrdiff_t>(targetWidth) * y);
    }
  }
  if (!adjustments.changeNothing()) adjust(adjustments, target);
  return true;
}

// As the fragment program: the grey of the colour, mixed with it by the colour factor and
// clamped, then each channel raised to 1 / gamma.
void ScreenPictureConverter::adjust(const PictureAdjustments& adjustments, ScreenImage& target) {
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

RGBAImage ScreenPictureConverter::toRGBA(const ScreenImage& image, int width, int height) {
  RGBAImage result;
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

}  // namespace platform
