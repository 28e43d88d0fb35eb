/*
 * Computes preview sizes in whole numbers.
 */
#include "files/thumbnails/PreviewSize.h"

namespace tandor {

PreviewSize previewSize(int width, int height) {
  if (width <= kPreviewEdge && height <= kPreviewEdge) return {width, height};
  if (height > 0 && static_cast<double>(width) / height > 1) {
    // 640 x 480 gives 480 * 100 / 640 = 75, so 100 x 75; long long keeps the product from
    // overflowing.
    return {kPreviewEdge, static_cast<int>(static_cast<long long>(height) * kPreviewEdge / width)};
  }
  return {static_cast<int>(static_cast<long long>(width) * kPreviewEdge / height), kPreviewEdge};
}

}  // namespace tandor
