#pragma once
// Converts a session's decoded pictures into the screen's layout as ScreenPictureConverter does,
// but into a picture of the engine's pool that it converted before it writes only what changed
// since: a remote screen mostly changes in a few places from one picture to the next (a bar, a
// pointer, a line of text), and converting every pixel of every picture costs about as much as
// decoding it.
//
// The changes are found by comparing each picture's planes with the previous picture's (a copy
// kept here), in bands of 16 rows (a macroblock row): each band's changed columns, rounded out to
// whole macroblocks. A picture of the pool holds the picture it was last converted to; the changes
// of the pictures since then (the last kHistory) are converted into it, the rest of it is right as
// it is. The pool's pictures must be written by this converter alone.
//
// Converted whole: a picture shown at another size than its own, with adjustments, one whose
// width is not whole macroblocks, and a pool's picture this converter does not know or that
// lags too far behind. One converter is used on one thread at a time.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/media/ScreenPictureConverter.h"
#include "platform/ui/ScreenImage.h"

struct SwsContext;

namespace tandor {

class PictureChangesConverter {
 public:
  static constexpr int kBandRows = 16;
  // The pictures whose changes are kept: more than a pool holds.
  static constexpr std::size_t kHistory = 16;

  PictureChangesConverter() = default;
  ~PictureChangesConverter();
  PictureChangesConverter(const PictureChangesConverter&) = delete;
  PictureChangesConverter& operator=(const PictureChangesConverter&) = delete;

  // As ScreenPictureConverter::convert, into `target`.
  bool convert(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
               const platform::PictureAdjustments& adjustments, int targetWidth, int targetHeight,
               const std::shared_ptr<platform::ScreenImage>& target);

 private:
  // The changed columns of one band, [from, to) in pixels; empty when from >= to.
  struct Span {
    int from = 0;
    int to = 0;
    bool empty() const { return to <= from; }
    bool operator==(const Span&) const = default;
  };
  using Changes = std::vector<Span>;  // one per band
  struct Held {
    std::weak_ptr<platform::ScreenImage> image;
    std::uint64_t picture = 0;
  };
  // A converter of strips `width` pixels wide (the library's, kept for later pictures).
  struct StripConverter {
    int width = 0;
    SwsContext* context = nullptr;
  };

  bool convertWhole(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
                    const platform::PictureAdjustments& adjustments, int targetWidth, int targetHeight,
                    platform::ScreenImage& target);
  // Starts comparing anew from this picture: its planes kept, no history, no pool's picture known.
  void restartFrom(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height);
  // The changes against the previous picture, which the kept planes then become.
  Changes changesFrom(const std::uint8_t* const planes[3], const int linesizes[3]);
  // The changes of the pictures after `picture`, merged; false when they are no longer all kept.
  bool changesSince(std::uint64_t picture, Changes& merged) const;
  bool convertChanges(const std::uint8_t* const planes[3], const int linesizes[3], const Changes& changes,
                      platform::ScreenImage& target);
  SwsContext* stripConverter(int width);
  const Held* heldFor(const std::shared_ptr<platform::ScreenImage>& target) const;
  void remember(const std::shared_ptr<platform::ScreenImage>& target);
  void forget();

  platform::ScreenPictureConverter whole_;
  int width_ = 0;
  int height_ = 0;
  // The previous picture's planes, rows packed.
  std::vector<std::uint8_t> previous_[3];
  std::uint64_t pictures_ = 0;   // pictures compared since the restart; the last one's number
  std::deque<Changes> history_;  // the changes of the last pictures, the latest last
  std::vector<Held> held_;
  std::vector<StripConverter> strips_;
};

}  // namespace tandor
