#include "platform/media/PictureTurn.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
}

namespace platform {

namespace {

// Where the pixel (x, y) of a row-major `width` x `height` picture lands, for every x of row y:
// at rowStart + x * step (both in bytes).
struct RowTarget {
  std::ptrdiff_t rowStart;
  std::ptrdiff_t step;
};

RowTarget rowTarget(int y, int width, int height, int bytesPerPixel, PictureTurn turn, int toStride) {
  const std::ptrdiff_t pixel = bytesPerPixel, row = toStride;
  // The target of the (possibly mirrored) column 0, and the step per column.
  RowTarget target{};
  switch (turn.quarterTurns) {
    case 1:  // (x, y) -> (height-1-y, x)
      target = {(height - 1 - y) * pixel, row};
      break;
    case 2:  // (x, y) -> (width-1-x, height-1-y)
      target = {(height - 1 - y) * row + (width - 1) * pixel, -pixel};
      break;
    case 3:  // (x, y) -> (y, width-1-x)
      target = {(width - 1) * row + y * pixel, -row};
      break;
    default: target = {y * row, pixel}; break;
  }
  if (turn.mirrored) target = {target.rowStart + (width - 1) * target.step, -target.step};
  return target;
}

template <int kBytes>
void turnRows(const std::uint8_t* from, int fromStride, int width, int height, PictureTurn turn, std::uint8_t* to,
              int toStride) {
  for (int y = 0; y < height; ++y) {
    const RowTarget target = rowTarget(y, width, height, kBytes, turn, toStride);
    const std::uint8_t* source = from + static_cast<std::ptrdiff_t>(y) * fromStride;
    std::uint8_t* out = to + target.rowStart;
    for (int x = 0; x < width; ++x, source += kBytes, out += target.step) std::memcpy(out, source, kBytes);
  }
}

}  // namespace

PictureTurn turnOfDisplayMatrix(const std::int32_t matrix[9]) {
  // A matrix that mirrors is a turn followed by a mirror of the shown picture's x: mirroring
  // that x once more leaves the turn. A mirror followed by a turn clockwise is the same as the
  // opposite turn followed by the mirror.
  std::int32_t turn[9];
  std::memcpy(turn, matrix, sizeof turn);
  const bool mirrored =
      static_cast<std::int64_t>(matrix[0]) * matrix[4] - static_cast<std::int64_t>(matrix[1]) * matrix[3] < 0;
  if (mirrored) av_display_matrix_flip(turn, 1, 0);
  // The library gives the angle the matrix turns the picture anticlockwise.
  const double anticlockwise = av_display_rotation_get(turn);
  if (std::isnan(anticlockwise)) return {};
  long quarters = std::lround(-anticlockwise / 90.0);
  if (mirrored) quarters = -quarters;
  return {static_cast<int>(((quarters % 4) + 4) % 4), mirrored};
}

PictureTurn turnOfStream(const AVStream& stream) {
  std::size_t size = 0;
  const std::uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix == nullptr || size < 9 * sizeof(std::int32_t)) return {};
  std::int32_t values[9];
  std::memcpy(values, matrix, sizeof values);
  return turnOfDisplayMatrix(values);
}

PictureTurn turnOfExifOrientation(int orientation) {
  switch (orientation) {
    case 2: return {0, true};
    case 3: return {2, false};
    case 4: return {2, true};
    case 5: return {3, true};
    case 6: return {1, false};
    case 7: return {1, true};
    case 8: return {3, false};
    default: return {};
  }
}

PictureTurn turnOfFrame(const AVFrame& frame) {
  if (const AVFrameSideData* side = av_frame_get_side_data(&frame, AV_FRAME_DATA_DISPLAYMATRIX);
      side && side->size >= 9 * sizeof(std::int32_t)) {
    std::int32_t values[9];
    std::memcpy(values, side->data, sizeof values);
    return turnOfDisplayMatrix(values);
  }
  const AVDictionaryEntry* entry = av_dict_get(frame.metadata, "Orientation", nullptr, 0);
  return entry ? turnOfExifOrientation(std::atoi(entry->value)) : PictureTurn{};
}

UprightSize uprightSize(int width, int height, AVRational sampleAspect, PictureTurn turn) {
  double shownWidth = width, shownHeight = height;
  if (sampleAspect.num > 0 && sampleAspect.den > 0 && sampleAspect.num != sampleAspect.den) {
    // Widened when the samples are wide, made taller when they are narrow: no side shrinks.
    const double aspect = av_q2d(sampleAspect);
    if (aspect > 1) {
      shownWidth *= aspect;
    } else {
      shownHeight /= aspect;
    }
  }
  const int w = width > 0 ? std::max(1, static_cast<int>(std::lround(shownWidth))) : 0;
  const int h = height > 0 ? std::max(1, static_cast<int>(std::lround(shownHeight))) : 0;
  return turn.swapsSides() ? UprightSize{h, w} : UprightSize{w, h};
}

void turnPixels(const std::uint8_t* from, int fromStride, int width, int height, int bytesPerPixel, PictureTurn turn,
                std::uint8_t* to, int toStride) {
  switch (bytesPerPixel) {
    case 1: return turnRows<1>(from, fromStride, width, height, turn, to, toStride);
    case 2: return turnRows<2>(from, fromStride, width, height, turn, to, toStride);
    case 3: return turnRows<3>(from, fromStride, width, height, turn, to, toStride);
    default: return turnRows<4>(from, fromStride, width, height, turn, to, toStride);
  }
}

}  // namespace platform
