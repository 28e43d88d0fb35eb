#pragma once
// How a decoded picture is shown upright and in proportion: a phone records its pictures as the
// sensor lies and notes the turn for the player (the stream's display matrix), a camera does
// the same for a photo (its EXIF orientation), and a picture whose samples are not square notes
// their aspect (the sample aspect ratio). Turning copies the pixels; nothing here is per-pixel
// work for a picture that needs no turn.
#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

struct AVFrame;
struct AVStream;

namespace platform {

// Mirrored left to right first (when `mirrored`), then turned clockwise by `quarterTurns`.
struct PictureTurn {
  int quarterTurns = 0;  // 0 to 3
  bool mirrored = false;

  bool isNone() const { return quarterTurns == 0 && !mirrored; }
  // The picture's width and height trade places.
  bool swapsSides() const { return quarterTurns % 2 == 1; }
  bool operator==(const PictureTurn&) const = default;
};

// From a display matrix (nine 16.16 / 2.30 fixed-point numbers, as the media library keeps
// it): its rotation rounded to quarter turns, and whether it mirrors.
PictureTurn turnOfDisplayMatrix(const std::int32_t matrix[9]);
// The turn a video stream asks for; none when it carries no display matrix.
PictureTurn turnOfStream(const AVStream& stream);
// EXIF orientation 1 to 8; any other value turns nothing.
PictureTurn turnOfExifOrientation(int orientation);
// The turn a decoded still picture carries in its EXIF data (the JPEG decoder hands it over as
// the frame's "Orientation" metadata); none without.
PictureTurn turnOfFrame(const AVFrame& frame);

struct UprightSize {
  int width = 0;
  int height = 0;
  bool operator==(const UprightSize&) const = default;
};
// The size a picture of `width` x `height` samples is shown at: its samples widened (or made
// taller) to square ones by `sampleAspect` (0/x or 1:1: square already), then turned. Never
// below 1 x 1 for a picture that has samples.
UprightSize uprightSize(int width, int height, AVRational sampleAspect, PictureTurn turn);

// Copies a picture of `width` x `height` pixels of `bytesPerPixel` bytes (1 to 4) turned by
// `turn` into `to`, which holds the turned picture (height x width when the turn swaps sides)
// with `toStride` bytes per row.
void turnPixels(const std::uint8_t* from, int fromStride, int width, int height, int bytesPerPixel, PictureTurn turn,
                std::uint8_t* to, int toStride);

}  // namespace platform
