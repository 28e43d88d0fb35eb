#pragma once
// The size of a preview picture: at most 100 x 100, keeping the picture's proportions.
namespace tandor {

inline constexpr int kPreviewEdge = 100;

// Both sides at most 100 are kept; otherwise the longer side becomes 100 and the other is
// scaled and truncated to a whole number (100 x h*100/w when w/h > 1, else w*100/h x 100).
struct PreviewSize {
  int width;
  int height;
  bool operator==(const PreviewSize&) const = default;
};
PreviewSize previewSize(int width, int height);

}  // namespace tandor
