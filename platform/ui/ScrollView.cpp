/*
 * Scrolls by moving the origin of the view's bounds, so the content itself stays put. Drags and
 * scrollRectToVisible both pass their target through clampedContentOffset and then
 * setContentOffset, which tells the delegate. Zooming transforms the view the delegate names and
 * rescales contentSize_, on which the clamping depends, so zoomToRect must zoom before it scrolls.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>

#include "platform/ui/PanGestureRecognizer.h"

namespace platform {

ScrollView::ScrollView(Rect frame) : View(frame) {
  setClipsToBounds(true);
  // The handler finds its scroll view through the recognizer instead of capturing this; when the
  // cast gives null the gesture is ignored.
  auto pan = std::make_shared<PanGestureRecognizer>([](GestureRecognizer& g) {
    if (auto* scrollView = dynamic_cast<ScrollView*>(g.view())) scrollView->panned(g);
  });
  pan_ = pan;
  addGestureRecognizer(pan);
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  if (auto pan = pan_.lock()) pan->setEnabled(enabled);
}

// Content 1000 wide in a 320 wide view without inset allows x from 0 to 680. For content only 100
// wide the upper limit would be -220, below the lower one, which std::clamp forbids; the inner max
// raises it to 0.
Point ScrollView::clampedContentOffset(Point offset) const {
  Rect b = bounds();
  offset.x = std::clamp(offset.x, -inset_.left, std::max(-inset_.left, contentSize_.width + inset_.right - b.width()));
  offset.y = std::clamp(offset.y, -inset_.top, std::max(-inset_.top, contentSize_.height + inset_.bottom - b.height()));
  return offset;
}

void ScrollView::panned(GestureRecognizer& g) {
  auto& pan = static_cast<PanGestureRecognizer&>(g);
  switch (pan.state()) {
    case GestureRecognizerState::Began:
      // Later moves are measured from this offset, and the fallthrough applies the movement
      // already made when the pan is recognized.
      dragStart_ = contentOffset();
      if (delegate_) delegate_->scrollViewWillBeginDragging(*this);
      [[fallthrough]];
    case GestureRecognizerState::Changed: {
      Point t = pan.translationInView(this);
      // The content follows the finger, so the offset goes the other way: from 100, a drag 30 to
      // the right gives 70.
      setContentOffset(clampedContentOffset({dragStart_.x - t.x, dragStart_.y - t.y}));
      break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled:
      if (delegate_) delegate_->scrollViewDidEndDraggingWillDecelerate(*this, false);
      break;
    default: break;
  }
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  Rect b = bounds();
  // An unchanged offset makes no delegate calls, not even the end of an animated scroll.
  if (b.origin == offset) return;
  b.origin = offset;
  setBounds(b);
  if (!delegate_) return;
  delegate_->scrollViewDidScroll(*this);
  if (animated) delegate_->scrollViewDidEndScrollingAnimation(*this);
}

void ScrollView::scrollRectToVisible(Rect rect, bool animated) {
  Rect b = bounds();
  Point offset = b.origin;
  // With offset 0 and 100 visible, a span of 150 to 180 gives 80, just showing its end. A span of
  // 150 to 300 can't fit, so min picks 150 and its start is shown.
  auto axis = [](double offset, double visible, double lo, double hi) {
    if (lo < offset) return lo;
    if (hi > offset + visible) return std::min(lo, hi - visible);
    return offset;
  };
  offset.x = axis(offset.x, b.width(), rect.minX(), rect.maxX());
  offset.y = axis(offset.y, b.height(), rect.minY(), rect.maxY());
  setContentOffset(clampedContentOffset(offset), animated);
}

void ScrollView::setZoomScale(double scale, bool) {
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  View* zoomView = delegate_ ? delegate_->viewForZoomingInScrollView(*this) : nullptr;
  // Without a view to zoom the scale stays as it was, so callers must read zoomScale_ back.
  if (!zoomView || scale == zoomScale_) return;
  delegate_->scrollViewWillBeginZooming(*this, zoomView);
  // Must run before zoomScale_ changes: 640 wide at scale 2 is 320 unscaled, hence 960 at scale 3,
  // so repeated zooms don't compound.
  Size unscaled{contentSize_.width / zoomScale_, contentSize_.height / zoomScale_};
  zoomScale_ = scale;
  auto s = static_cast<float>(scale);
  zoomView->setTransform(AffineTransform::makeScale(s, s));
  // The zoomed view sits at the content's origin.
  Rect f = zoomView->frame();
  zoomView->setCenter({f.width() * scale / 2, f.height() * scale / 2});
  contentSize_ = {unscaled.width * scale, unscaled.height * scale};
  delegate_->scrollViewDidZoom(*this);
  delegate_->scrollViewDidEndZoomingWithViewAtScale(*this, zoomView, zoomScale_);
}

void ScrollView::zoomToRect(Rect rect, bool animated) {
  if (rect.isEmpty()) return;
  Rect b = bounds();
  // The smaller ratio keeps the whole rect in view: 100 by 100 in 320 by 480 gives 3.2, not 4.8.
  setZoomScale(std::min(b.width() / rect.width(), b.height() / rect.height()), animated);
  // Uses the scale actually reached, as the limits may have changed the one asked for.
  Rect scaled(rect.minX() * zoomScale_, rect.minY() * zoomScale_, rect.width() * zoomScale_,
              rect.height() * zoomScale_);
  scrollRectToVisible(scaled, animated);
}

}  // namespace platform
