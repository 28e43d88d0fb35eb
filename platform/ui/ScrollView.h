#pragma once
// A scroll view: content size, offset (the bounds' origin) and inset, and zooming of the view
// that its delegate names between a minimum and maximum scale. No physics: a scroll or zoom
// lands at once and its delegate calls follow at once. Fingers dragged across it (its pan
// recognizer) move the content with them, within the content.
#include "platform/ui/View.h"

namespace platform {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  virtual void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool /*decelerate*/) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
  virtual View* viewForZoomingInScrollView(ScrollView&) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView&, View*) {}
  virtual void scrollViewDidZoom(ScrollView&) {}
  virtual void scrollViewDidEndZoomingWithViewAtScale(ScrollView&, View*, double /*scale*/) {}
};

class ScrollView : public View {
 public:
  explicit ScrollView(Rect frame = {});

  ScrollViewDelegate* delegate() const { return delegate_; }
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size) { contentSize_ = size; }
  EdgeInsets contentInset() const { return inset_; }
  void setContentInset(EdgeInsets inset) { inset_ = inset; }
  Point contentOffset() const { return bounds().origin; }
  // Moves the bounds' origin (no clamping, as the platform) and tells the delegate.
  void setContentOffset(Point offset, bool animated = false);
  // Scrolls the least distance that shows `rect` (in content coordinates), within the content.
  void scrollRectToVisible(Rect rect, bool animated);

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);

  double zoomScale() const { return zoomScale_; }
  // Clamped to the limits; scales the zooming view and the content size with it.
  void setZoomScale(double scale, bool animated = false);
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
  // Zooms so that `rect` (in the zooming view's coordinates) fills the bounds, then shows it.
  void zoomToRect(Rect rect, bool animated);

  // The user drags the content by `translation` and lets go (as one step, no deceleration).
  // The offset nearest to `offset` that keeps the view within its content and inset.
  Point clampedContentOffset(Point offset) const;

 private:
  void panned(GestureRecognizer& pan);

  ScrollViewDelegate* delegate_ = nullptr;
  std::weak_ptr<GestureRecognizer> pan_;  // among the view's recognizers
  Point dragStart_;
  Size contentSize_;
  EdgeInsets inset_;
  bool scrollEnabled_ = true;
  double zoomScale_ = 1, minimumZoomScale_ = 1, maximumZoomScale_ = 1;
};

}  // namespace platform
