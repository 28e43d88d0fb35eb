#include "platform/ui/ScrollView.h"

#include <algorithm>

namespace platform {

void ScrollView::setContentOffset(Point offset, bool animated) {
  Rect b = bounds();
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
  auto axis = [](double offset, double visible, double lo, double hi) {
    if (lo < offset) return lo;
    if (hi > offset + visible) return std::min(lo, hi - visible);
    return offset;
  };
  offset.x = axis(offset.x, b.width(), rect.minX(), rect.maxX());
  offset.y = axis(offset.y, b.height(), rect.minY(), rect.maxY());
  // Within the content and its inset.
  offset.x = std::clamp(offset.x, -inset_.left, std::max(-inset_.left, contentSize_.width + inset_.right - b.width()));
  offset.y = std::clamp(offset.y, -inset_.top, std::max(-inset_.top, contentSize_.height + inset_.bottom - b.height()));
  setContentOffset(offset, animated);
}

void ScrollView::setZoomScale(double scale, bool) {
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  View* zoomView = delegate_ ? delegate_->viewForZoomingInScrollView(*this) : nullptr;
  if (!zoomView || scale == zoomScale_) return;
  delegate_->scrollViewWillBeginZooming(*this, zoomView);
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
  setZoomScale(std::min(b.width() / rect.width(), b.height() / rect.height()), animated);
  Rect scaled(rect.minX() * zoomScale_, rect.minY() * zoomScale_, rect.width() * zoomScale_, rect.height() * zoomScale_);
  scrollRectToVisible(scaled, animated);
}

void ScrollView::userDrag(Point translation) {
  if (!scrollEnabled_) return;
  if (delegate_) delegate_->scrollViewWillBeginDragging(*this);
  Point o = contentOffset();
  setContentOffset({o.x - translation.x, o.y - translation.y});
  if (delegate_) delegate_->scrollViewDidEndDraggingWillDecelerate(*this, false);
}

}  // namespace platform
