/*
 * Turns YUV 4:2:0 pictures into 32-bit screen images, rewriting only the strips that changed since
 * the target was last written. For a comparable picture, convert() first compares it with the kept
 * planes and appends its changes to the history, then looks up which numbered picture the target
 * holds, merges the changes since that one and converts them strip by strip. Without such a
 * record, or when a strip gets no converter, it converts the whole picture. The kept planes, the
 * picture count and the history move together: the newest history entry belongs to picture number
 * pictures_.
 */
#include "session/decoding/PictureChangesConverter.h"

#include <algorithm>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace tandor {

namespace {

// Strips are converted in widths of whole steps, so that a few of the library's converters serve
// every strip.
constexpr int kStripStep = 64;
constexpr std::size_t kStripConverters = 8;

// The first and the last byte at which `a` and `b` (`n` bytes, known to differ) differ.
std::pair<int, int> differing(const std::uint8_t* a, const std::uint8_t* b, int n) {
  constexpr int kChunk = 64;
  // Equal 64-byte chunks are skipped before single bytes are compared. The byte loops have no
  // bound of their own, so equal rows would run past the end.
  int first = 0;
  while (first + kChunk <= n && std::memcmp(a + first, b + first, kChunk) == 0) first += kChunk;
  while (a[first] == b[first]) ++first;
  int last = n - 1;
  // Going back stops at `first`, which is known to differ, so the search from the end cannot pass
  // it.
  while (last + 1 - kChunk >= first && std::memcmp(a + last + 1 - kChunk, b + last + 1 - kChunk, kChunk) == 0) {
    last -= kChunk;
  }
  while (a[last] == b[last]) --last;
  return {first, last};
}

}  // namespace

PictureChangesConverter::~PictureChangesConverter() {
  for (StripConverter& strip : strips_) sws_freeContext(strip.context);
}

bool PictureChangesConverter::convert(const std::uint8_t* const planes[3], const int linesizes[3], int width,
                                      int height, const platform::PictureAdjustments& adjustments, int targetWidth,
                                      int targetHeight, const std::shared_ptr<platform::ScreenImage>& target) {
  if (!target) return false;
  // Changes are rounded to 16 columns and chroma has half the rows and columns, hence the
  // whole-macroblock width and the even height.
  const bool comparable = width == targetWidth && height == targetHeight && adjustments.changeNothing() && width > 0 &&
                          height > 0 && width % kBandRows == 0 && height % 2 == 0 && planes[0] && planes[1] &&
                          planes[2];
  if (!comparable) {
    // This picture is not compared, so the kept planes would no longer be those of the previous
    // picture; the next comparable one starts over.
    forget();
    return convertWhole(planes, linesizes, width, height, adjustments, targetWidth, targetHeight, *target);
  }
  if (width != width_ || height != height_) {
    restartFrom(planes, linesizes, width, height);
  } else {
    // Done before the target is looked up, so that the history has no gap even when this picture
    // ends up converted whole.
    history_.push_back(changesFrom(planes, linesizes));
    if (history_.size() > kHistory) history_.pop_front();
    ++pictures_;
  }
  const Held* held = heldFor(target);
  Changes changes;
  const bool knownTarget = held && target->width == width && target->height == height && !target->isEmpty() &&
                           changesSince(held->picture, changes);
  bool converted = knownTarget && convertChanges(planes, linesizes, changes, *target);
  if (!converted) converted = convertWhole(planes, linesizes, width, height, adjustments, width, height, *target);
  if (converted) {
    remember(target);
  } else {
    // A failed conversion may leave the target partly written; without its record, its next use
    // converts it whole.
    std::erase_if(held_, [&](const Held& h) { return h.image.lock() == target; });
  }
  return converted;
}

bool PictureChangesConverter::convertWhole(const std::uint8_t* const planes[3], const int linesizes[3], int width,
                                           int height, const platform::PictureAdjustments& adjustments, int targetWidth,
                                           int targetHeight, platform::ScreenImage& target) {
  return whole_.convert(planes, linesizes, width, height, adjustments, targetWidth, targetHeight, target);
}

void PictureChangesConverter::restartFrom(const std::uint8_t* const planes[3], const int linesizes[3], int width,
                                          int height) {
  forget();
  width_ = width;
  height_ = height;
  const int widths[] = {width, width / 2, width / 2};
  const int heights[] = {height, height / 2, height / 2};
  for (int plane = 0; plane < 3; ++plane) {
    previous_[plane].resize(static_cast<std::size_t>(widths[plane]) * heights[plane]);
    for (int y = 0; y < heights[plane]; ++y) {
      std::memcpy(previous_[plane].data() + static_cast<std::ptrdiff_t>(y) * widths[plane],
                  planes[plane] + static_cast<std::ptrdiff_t>(y) * linesizes[plane], widths[plane]);
    }
  }
  // The first picture is number 1 and has no history entry: at pictures_ 3, the history holds the
  // changes of pictures 2 and 3.
  pictures_ = 1;
}

PictureChangesConverter::Changes PictureChangesConverter::changesFrom(const std::uint8_t* const planes[3],
                                                                      const int linesizes[3]) {
  // Rounded up, so a height of 1080 gives 68 bands, the last one with 8 rows.
  Changes changes((height_ + kBandRows - 1) / kBandRows);
  auto widen = [](Span& span, int from, int to) {
    span = span.empty() ? Span{from, to} : Span{std::min(span.from, from), std::max(span.to, to)};
  };
  for (int plane = 0; plane < 3; ++plane) {
    // Chroma rows and columns cover two of the picture's each.
    const int scale = plane == 0 ? 1 : 2;
    const int width = width_ / scale, height = height_ / scale;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = planes[plane] + static_cast<std::ptrdiff_t>(y) * linesizes[plane];
      std::uint8_t* kept = previous_[plane].data() + static_cast<std::ptrdiff_t>(y) * width;
      if (std::memcmp(row, kept, width) == 0) continue;
      const auto [first, last] = differing(row, kept, width);
      std::memcpy(kept + first, row + first, last + 1 - first);
      // Chroma row 20 with bytes 5 to 9 changed marks band 40 / 16 = 2, columns 10 to 20, which
      // the rounding below widens to 0 to 32.
      widen(changes[y * scale / kBandRows], first * scale, (last + 1) * scale);
    }
  }
  // Out to whole macroblocks: a picture's changes follow them.
  for (Span& span : changes) {
    if (span.empty()) continue;
    span = {span.from / kBandRows * kBandRows, std::min(width_, (span.to + kBandRows - 1) / kBandRows * kBandRows)};
  }
  return changes;
}

bool PictureChangesConverter::changesSince(std::uint64_t picture, Changes& merged) const {
  // With pictures_ at 20, a target holding picture 17 needs the last 3 entries. One that holds the
  // latest picture needs none, and its merged bands stay empty.
  const std::uint64_t count = pictures_ - std::min(picture, pictures_);
  if (count > history_.size()) return false;
  merged.assign((height_ + kBandRows - 1) / kBandRows, Span{});
  for (auto changes = history_.end() - static_cast<std::ptrdiff_t>(count); changes != history_.end(); ++changes) {
    for (std::size_t band = 0; band < merged.size(); ++band) {
      const Span& span = (*changes)[band];
      if (span.empty()) continue;
      Span& into = merged[band];
      into = into.empty() ? span : Span{std::min(into.from, span.from), std::max(into.to, span.to)};
    }
  }
  return true;
}

bool PictureChangesConverter::convertChanges(const std::uint8_t* const planes[3], const int linesizes[3],
                                             const Changes& changes, platform::ScreenImage& target) {
  const int bands = static_cast<int>(changes.size());
  for (int band = 0; band < bands;) {
    const Span span = changes[band];
    if (span.empty()) {
      ++band;
      continue;
    }
    // The bands below with the same columns go in the same strip.
    int end = band + 1;
    while (end < bands && changes[end] == span) ++end;
    // The width goes up to a multiple of 64 and the strip moves left if it would cross the right
    // edge: in a 1920 wide picture, columns 1888 to 1920 become a 64 wide strip at 1856. The extra
    // columns come from the same picture, so they stay right.
    const int stripWidth = std::min(width_, (span.to - span.from + kStripStep - 1) / kStripStep * kStripStep);
    const int x = std::min(span.from, width_ - stripWidth);
    const int y = band * kBandRows;
    const int rows = std::min(end * kBandRows, height_) - y;
    SwsContext* strip = stripConverter(stripWidth);
    // Strips already written do no harm, as convert() then writes the whole picture over them.
    if (!strip) return false;
    const std::uint8_t* const in[] = {planes[0] + static_cast<std::ptrdiff_t>(y) * linesizes[0] + x,
                                      planes[1] + static_cast<std::ptrdiff_t>(y / 2) * linesizes[1] + x / 2,
                                      planes[2] + static_cast<std::ptrdiff_t>(y / 2) * linesizes[2] + x / 2, nullptr};
    const int inStrides[] = {linesizes[0], linesizes[1], linesizes[2], 0};
    std::uint8_t* const out[] = {
        reinterpret_cast<std::uint8_t*>(target.pixels.data() + static_cast<std::ptrdiff_t>(y) * width_ + x), nullptr,
        nullptr, nullptr};
    const int outStrides[] = {width_ * 4, 0, 0, 0};
    // Each strip is the top of a picture of its own to the library: its rows are read and
    // written where the pointers put them.
    sws_scale(strip, in, inStrides, 0, rows, out, outStrides);
    band = end;
  }
  return true;
}

SwsContext* PictureChangesConverter::stripConverter(int width) {
  const auto found = std::ranges::find(strips_, width, &StripConverter::width);
  if (found != strips_.end()) return found->context;
  // As ScreenPictureConverter converts a picture of its own size.
  SwsContext* context = sws_getContext(width, height_, AV_PIX_FMT_YUV420P, width, height_, AV_PIX_FMT_RGB32,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!context) return nullptr;
  // Room is made only once the new context exists, so a failure leaves the list as it was. The
  // converter made first goes.
  if (strips_.size() >= kStripConverters) {
    sws_freeContext(strips_.front().context);
    strips_.erase(strips_.begin());
  }
  strips_.push_back({width, context});
  return context;
}

const PictureChangesConverter::Held* PictureChangesConverter::heldFor(
    const std::shared_ptr<platform::ScreenImage>& target) const {
  // convert() refuses a null target, so an expired record, which locks to null, cannot match here.
  const auto found = std::ranges::find_if(held_, [&](const Held& held) { return held.image.lock() == target; });
  return found == held_.end() ? nullptr : &*found;
}

void PictureChangesConverter::remember(const std::shared_ptr<platform::ScreenImage>& target) {
  std::erase_if(held_, [&](const Held& held) { return held.image.expired() || held.image.lock() == target; });
  held_.push_back({target, pictures_});
  // A rewritten image moves to the back, so the front is the one written longest ago.
  if (held_.size() > kHistory) held_.erase(held_.begin());
}

void PictureChangesConverter::forget() {
  // No comparable picture has width 0, so the next one goes through restartFrom.
  width_ = height_ = 0;
  pictures_ = 0;
  history_.clear();
  held_.clear();
  for (StripConverter& strip : strips_) sws_freeContext(strip.context);
  strips_.clear();
}

}  // namespace tandor
