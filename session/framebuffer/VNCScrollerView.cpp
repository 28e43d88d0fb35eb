/*
 * Turns touches, wheel travel, scrolls and zooms into remote mouse input and text commands.
 * touchesBegan(), touchesMoved() and touchesEnded() share the tap count, the highest finger count
 * and the drag and long-press flags; a drag acts while it moves, a tap when handleTapTimer() runs.
 * Scrolls and zooms move the picture locally while new pictures are held back, then report the new
 * place to the server; handleScrollTimer() folds the gesture's scale into currentZoom_ and
 * releases the pictures. setVNCView() comes first, as it connects the view, the delegate and the
 * ping timer.
 */
#include "session/framebuffer/VNCScrollerView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Touch.h"
#include "session/framebuffer/RFBConnection.h"
#include "session/framebuffer/VNCContentView.h"
#include "session/framebuffer/VNCView.h"
#include "session/framebuffer/input/EventFilter.h"

namespace tandor {

namespace {
// Modes reach setMouseMode() as plain ints, so callers depend on these numbers.
enum MouseMode { kTouchMode = 0, kMouseMode = 1, kDragMode = 2 };
// Limits the total zoom over all gestures; after each one the scroll view gets this value divided
// by currentZoom_.
constexpr double kMaxZoom = 5.0;
}  // namespace

VNCScrollerView::VNCScrollerView(platform::Rect frame) : platform::ScrollView(frame) {
  setMinimumZoomScale(1.0);
  setMaximumZoomScale(kMaxZoom);
  setZoomScale(1.0);
  setContentOffset({0, 0});
  setScrollEnabled(true);
}

// `view` must not be null, and the content must already be a subview: the first subview is kept as
// a raw pointer for converting touch points. The view is stored before the pointer is placed and
// the mode set, because both read it.
void VNCScrollerView::setVNCView(VNCView* view) {
  vncView_ = view;
  setDelegate(this);
  currentDesktopMousePosition_ = {view->frame().width() / 2, view->frame().height() / 2};
  contentOuterView_ = subviews().empty() ? nullptr : subviews().front().get();
  positionMousePointer();
  pingTimer_.start(kPingInterval, true, [this] { handlePingTimer(); });
  setScrollEnabled(view->browserMode());
  setAutoresizesSubviews(false);
  setMouseMode(kTouchMode);
  tapCount_ = 0;
  lastScroll_ = {0, 0};
}

// The timers' callbacks capture `this`, so none may fire once the view is gone. Stopping
// scrollTimer_ also cancels the settling that would have released held pictures.
void VNCScrollerView::stopTimers() {
  tapTimer_.stop();
  pingTimer_.stop();
  mouseDownTimer_.stop();
  scrollTimer_.stop();
}

// Converts the first touch to remote pixels; `touches` must not be empty. At a currentZoom_ of 2,
// a touch at (300, 200) in the content is remote (150, 100).
platform::Point VNCScrollerView::remotePoint(const std::vector<platform::Touch*>& touches) const {
  platform::Point p = touches.front()->locationInView(contentOuterView_);
  return {p.x / currentZoom_, p.y / currentZoom_};
}

// Takes the larger of the two counts, so a finger found in only one of the lists still counts.
int VNCScrollerView::touchCount(const std::vector<platform::Touch*>& touches, const platform::Event& event) const {
  return std::max(static_cast<int>(event.allTouches.size()), static_cast<int>(touches.size()));
}

// ---- Touches ----

void VNCScrollerView::touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event) {
  if (vncView_) vncView_->resetInterationTimer();
  if (!eventFilter_ || touches.empty()) return;
  pointerClick_ = touches.front()->isPointer();
  if (pointerClick_) {
    // The desktop counted the mouse's clicks as the button went down: a second click in its
    // double-click time is a double tap.
    tapTimer_.stop();
    // At least 1, because a count of 0 would match none of the click or drag cases.
    tapCount_ = std::max(1, touches.front()->tapCount());
  } else if (tapTimer_.isActive()) {
    // A pending tap becomes part of this sequence.
    tapTimer_.stop();
    ++tapCount_;
  } else {
    tapCount_ = 1;
  }
  mouseDownTimer_.start(kLongPressDelay, false, [this] { handleMouseDownTimer(); });
  // Three roles start from one point: mouseDownPoint_ stays put as the gesture's origin, while
  // lastMousePoint_ follows the finger so that moves can be measured step by step.
  mouseDownPoint_ = lastMousePoint_ = lastMouseDownPoint_ = remotePoint(touches);
  maxTouches_ = touchCount(touches, event);
  hasDragged_ = longMouseDown_ = false;
}

// Runs only if the finger has not started a drag, since touchesMoved() stops the timer then. A
// long press is therefore settled before the drag begins and does not change during it.
void VNCScrollerView::handleMouseDownTimer() {
  longMouseDown_ = true;
  // The finger now drags the remote pointer instead of the page.
  if (mouseMode_ == kTouchMode && vncView_ && vncView_->browserMode()) setScrollEnabled(false);
}

void VNCScrollerView::touchesMoved(const std::vector<platform::Touch*>& touches, const platform::Event& event) {
  if (!eventFilter_ || touches.empty()) return;
  maxTouches_ = std::max(maxTouches_, touchCount(touches, event));
  const platform::Point c = remotePoint(touches);
  // Small jitter within the slack on both axes keeps the gesture a tap. Once a drag has begun the
  // test no longer applies, and even tiny moves count.
  if (std::fabs(c.x - mouseDownPoint_.x) < kDragSlack && std::fabs(c.y - mouseDownPoint_.y) < kDragSlack &&
      !hasDragged_) {
    return;
  }
  // Runs once per drag and decides what it is. Drag mode, a drag after a tap in mouse mode and a
  // drag after a long press in touch mode press the button; two fingers in mouse mode and a plain
  // touch-mode drag only place the pointer, ready for wheel steps.
  if (!hasDragged_) {
    mouseDownTimer_.stop();
    hasDragged_ = true;
    if (mouseMode_ == kDragMode && tapCount_ == 1 && !longMouseDown_) {
      currentDesktopMousePosition_ = mouseDownPoint_;
      eventFilter_->mouseDown(mouseDownPoint_);
    } else if (mouseMode_ == kMouseMode && tapCount_ == 1 && maxTouches_ == 2 && !longMouseDown_) {
      currentDesktopMousePosition_ = mouseDownPoint_;
      eventFilter_->mouseMoved(mouseDownPoint_);
      positionMousePointer();
    } else if (mouseMode_ == kMouseMode && tapCount_ == 2 && maxTouches_ == 1 && !longMouseDown_) {
      eventFilter_->mouseDown(currentDesktopMousePosition_);
    } else if (mouseMode_ == kTouchMode && tapCount_ == 1 && !longMouseDown_) {
      currentDesktopMousePosition_ = mouseDownPoint_;
      eventFilter_->mouseMoved(mouseDownPoint_);
      positionMousePointer();
    } else if (mouseMode_ == kTouchMode && tapCount_ == 1 && longMouseDown_) {
      currentDesktopMousePosition_ = mouseDownPoint_;
      eventFilter_->mouseDown(mouseDownPoint_);
    }
  }
  if (mouseMode_ == kDragMode && tapCount_ == 1 && !longMouseDown_) {
    pointerMove(c);
  } else if (mouseMode_ == kMouseMode && maxTouches_ == 2 && !longMouseDown_) {
    // maxTouches_ holds the highest count of the gesture, so lifting one of two fingers does not
    // turn scrolling into pointer movement.
    wheelSteps(c);
  } else if (mouseMode_ == kMouseMode && tapCount_ <= 2 && maxTouches_ != 2 && !longMouseDown_) {
    pointerMove(c);
  } else if (mouseMode_ == kTouchMode && tapCount_ == 1 && !longMouseDown_) {
    wheelSteps(c);
  } else if (mouseMode_ == kTouchMode && tapCount_ == 1 && longMouseDown_) {
    pointerMove(c);
  }
}

// Moves the pointer by the finger's travel instead of jumping to the finger, and keeps it on the
// visible part of the remote screen. With a frame 1000 wide at zoom 2, x stays within 0 to 499:
// from 490, a travel of 30 ends at 499.
void VNCScrollerView::pointerMove(platform::Point c) {
  platform::Point& p = currentDesktopMousePosition_;
  p.x = std::clamp(p.x + c.x - lastMousePoint_.x, 0.0, frame().width() / currentZoom_ - 1);
  p.y = std::clamp(p.y + c.y - lastMousePoint_.y, 0.0, frame().height() / currentZoom_ - 1);
  eventFilter_->mouseMoved(p);
  if (mouseMode_ == kMouseMode && tapCount_ == 1) positionMousePointer();
  lastMousePoint_ = c;
}

// Turns finger travel into wheel notches, one for each kWheelStep exceeded: 2.5 steps downwards
// send two upward notches, as the page follows the finger. They all go to the point where the
// touch began, so the same remote area scrolls throughout.
void VNCScrollerView::wheelSteps(platform::Point c) {
  while (c.y - lastMousePoint_.y > kWheelStep) {
    eventFilter_->scrollUpwards(mouseDownPoint_);
    lastMousePoint_.y += kWheelStep;
  }
  while (c.y - lastMousePoint_.y < -kWheelStep) {
    eventFilter_->scrollDownwards(mouseDownPoint_);
    lastMousePoint_.y -= kWheelStep;
  }
  while (c.x - lastMousePoint_.x > kWheelStep) {
    eventFilter_->scrollRight(mouseDownPoint_);
    lastMousePoint_.x += kWheelStep;
  }
  while (c.x - lastMousePoint_.x < -kWheelStep) {
    eventFilter_->scrollLeft(mouseDownPoint_);
    lastMousePoint_.x -= kWheelStep;
  }
  lastMousePoint_ = c;
}

void VNCScrollerView::wheel(platform::Point point, double dx, double dy) {
  if (!eventFilter_) return;
  if (vncView_) vncView_->resetInterationTimer();
  // `point` is in this view's coordinates; it is converted to the content's and then divided by
  // the zoom, to match what remotePoint() gives for touches.
  const platform::Point inside = contentOuterView_ ? contentOuterView_->convertPointFromView(point, this) : point;
  const platform::Point remote{inside.x / currentZoom_, inside.y / currentZoom_};
  // Any travel other than zero gives at least one notch, so a slight turn is not lost: 0.1 steps
  // give 1, 2.6 steps give 3.
  auto notches = [](double travel) {
    return travel == 0 ? 0L : std::max(1L, std::lround(std::fabs(travel) / kWheelStep));
  };
  for (long i = notches(dy); i > 0; --i) {
    // The sign is the reverse of the one in wheelSteps(): positive dy moves down the page, whereas
    // a finger moving down pulls the page up.
    if (dy > 0) {
      eventFilter_->scrollDownwards(remote);
    } else {
      eventFilter_->scrollUpwards(remote);
    }
  }
  for (long i = notches(dx); i > 0; --i) {
    if (dx > 0) {
      eventFilter_->scrollRight(remote);
    } else {
      eventFilter_->scrollLeft(remote);
    }
  }
}

void VNCScrollerView::touchesEnded(const std::vector<platform::Touch*>& touches, const platform::Event& event) {
  if (!eventFilter_) return;
  // Gives scrolling back to the page after handleMouseDownTimer() took it away for a long press.
  if (mouseMode_ == kTouchMode && vncView_ && vncView_->browserMode()) setScrollEnabled(true);
  mouseDownTimer_.stop();
  if (hasDragged_) {
    maxTouches_ = std::max(maxTouches_, touchCount(touches, event));
    // Has to cover each case in which touchesMoved() pressed the button, or the remote button
    // would stay down. Wheel drags in touch mode pressed nothing and so release nothing.
    const bool endOfDrag = (mouseMode_ == kTouchMode && tapCount_ == 1 && longMouseDown_) ||
                           (mouseMode_ == kMouseMode && tapCount_ == 2 && !longMouseDown_) ||
                           (mouseMode_ == kDragMode && tapCount_ == 1 && !longMouseDown_);
    if (endOfDrag) eventFilter_->mouseUp(currentDesktopMousePosition_);
    return;
  }
  // A mouse's click is single or double from its press on: it goes out at once, with no wait
  // for a tap that may follow.
  if (pointerClick_) {
    handleTapTimer();
    return;
  }
  // The click waits for kTapDelay so that a second tap can still join: touchesBegan() then stops
  // this timer and raises the count to 2.
  tapTimer_.start(kTapDelay, false, [this] { handleTapTimer(); });
}

// Sends press and release together at one point. The caller must have checked eventFilter_.
void VNCScrollerView::click(platform::Point p, bool right) {
  if (right) {
    eventFilter_->rightMouseDown(p);
    eventFilter_->rightMouseUp(p);
  } else {
    eventFilter_->mouseDown(p);
    eventFilter_->mouseUp(p);
  }
}

// Carries out a finished tap by mode, tap count and finger count. More than one finger means the
// right button, but not in browser mode: there touch mode sends a left click instead, and the
// other two modes send none.
void VNCScrollerView::handleTapTimer() {
  if (!eventFilter_) return;
  const bool browser = vncView_ && vncView_->browserMode();
  if (mouseMode_ == kTouchMode) {
    if (tapCount_ == 1) {
      click(mouseDownPoint_, maxTouches_ != 1 && !browser);
      currentDesktopMousePosition_ = mouseDownPoint_;
    } else if (tapCount_ == 2) {
      zoomToggle();
    }
  } else if (mouseMode_ == kMouseMode) {
    if (tapCount_ == 1 && maxTouches_ == 1) {
      click(currentDesktopMousePosition_, false);
    } else if (tapCount_ == 1 && !browser) {
      click(currentDesktopMousePosition_, true);
    } else if (tapCount_ == 2) {
      click(currentDesktopMousePosition_, false);
      // A mouse's first click went out on its own: this one makes the double click.
      if (!pointerClick_) click(currentDesktopMousePosition_, false);
    }
  } else if (mouseMode_ == kDragMode) {
    if (tapCount_ == 1 && maxTouches_ == 1) {
      click(mouseDownPoint_, false);
    } else if (tapCount_ == 1 && !browser) {
      click(mouseDownPoint_, true);
    }
    currentDesktopMousePosition_ = mouseDownPoint_;
  }
  positionMousePointer();
}

// Zooms about the tapped point. At the start zoom, a view 800 wide tapped at x = 300 gets a
// rectangle from 100 to 500, half the width and centred on the tap. At any other zoom the
// rectangle is twice the view's size, which zooms out as far as the minimum scale allows.
void VNCScrollerView::zoomToggle() {
  currentDesktopMousePosition_ = mouseDownPoint_;
  positionMousePointer();
  eventFilter_->mouseMoved(mouseDownPoint_);
  if (!vncView_) return;
  const double w = vncView_->frame().width(), h = vncView_->frame().height(), z = currentZoom_;
  const double x = mouseDownPoint_.x, y = mouseDownPoint_.y;
  if (z == kStartZoom) {
    zoomToRect({x * z - w / 4, y * z - h / 4, w / 2, h / 2}, true);
    setScrollEnabled(true);
  } else {
    zoomToRect({x * z - w, y * z - h, 2 * w, 2 * h}, true);
    if (!vncView_->browserMode()) setScrollEnabled(false);
  }
}

// ---- The pointer image ----

void VNCScrollerView::positionMousePointer() {
  VNCContentView* content = vncView_ ? vncView_->getContentView() : nullptr;
  if (!content) return;
  platform::ImageView& pointer = content->getMouseView();
  const double z = currentZoom_;
  // Adding half the image's size puts its top left corner on the remote position. For (100, 50) at
  // zoom 2 and an image of 20 by 30, the centre is (210, 115) and the corner (200, 100).
  pointer.setCenter({currentDesktopMousePosition_.x * z + pointer.frame().width() / 2,
                     currentDesktopMousePosition_.y * z + pointer.frame().height() / 2});
  // In mouse mode the pointer stays visible, since clicks land where it stands. In the other modes
  // it only flashes to mark the spot and fades.
  if (mouseMode_ != kMouseMode) {
    pointer.setAlpha(1.0);
    platform::View::animate(1.0, [&pointer] { pointer.setAlpha(0); });
  }
}

void VNCScrollerView::showPointer(double alpha) {
  VNCContentView* content = vncView_ ? vncView_->getContentView() : nullptr;
  if (content) content->getMouseView().setAlpha(alpha);
}

void VNCScrollerView::setMouseMode(int mode) {
  mouseMode_ = mode;
  // A tap still waiting from the old mode would otherwise be carried out by the rules of the new
  // one.
  tapTimer_.stop();
  tapCount_ = 0;
  const bool browser = vncView_ && vncView_->browserMode();
  switch (mode) {
    case kDragMode:
      setScrollEnabled(false);
      showPointer(1.0);
      break;
    case kMouseMode:
      if (vncView_) zoomToRect({0, 0, vncView_->frame().width(), vncView_->frame().height()}, true);
      setScrollEnabled(false);
      showPointer(1.0);
      break;
    case kTouchMode:
      setScrollEnabled(browser);
      // One-axis scrolling belongs to browser pages in touch mode; scrollViewDidScroll() enforces
      // it.
      directionalLockEnabled_ = browser;
      showPointer(0);
      break;
    default: break;
  }
}

// ---- Scrolling and zooming ----

void VNCScrollerView::suspendPictures(bool suspend) {
  if (VNCContentView* content = vncView_ ? vncView_->getContentView() : nullptr) content->setSuspendUpdate(suspend);
}

void VNCScrollerView::scrollViewWillBeginDragging(platform::ScrollView&) {
  dragging_ = true;
  dragStartOffset_ = contentOffset();
  dragAxis_ = DragAxis::Undecided;
  if (vncView_) vncView_->resetInterationTimer();
  // A drag that catches a decelerating scroll goes on with it.
  if (decelerating_) return;
  // A settling still due from the previous scroll would reset the offset under the finger and let
  // new pictures in during the drag.
  scrollTimer_.stop();
  suspendPictures(true);
}

void VNCScrollerView::scrollViewDidScroll(platform::ScrollView&) {
  if (!dragging_ || !directionalLockEnabled_) return;
  const platform::Point o = contentOffset();
  const double dx = o.x - dragStartOffset_.x, dy = o.y - dragStartOffset_.y;
  if (dragAxis_ == DragAxis::Undecided) {
    if (dx == 0 && dy == 0) return;
    // The first movement fixes the axis for the whole drag, and a tie counts as horizontal: (3, 2)
    // locks to horizontal.
    dragAxis_ = std::fabs(dx) >= std::fabs(dy) ? DragAxis::Horizontal : DragAxis::Vertical;
  }
  // The other axis stays where the drag began (setting it calls this again, with no change left).
  if (dragAxis_ == DragAxis::Horizontal && dy != 0) setContentOffset({o.x, dragStartOffset_.y});
  if (dragAxis_ == DragAxis::Vertical && dx != 0) setContentOffset({dragStartOffset_.x, o.y});
}

// The end of a scroll is handled here only if the page stops at once; otherwise
// scrollViewDidEndDecelerating() does it, so that the distance is reported when the page has come
// to rest.
void VNCScrollerView::scrollViewDidEndDraggingWillDecelerate(platform::ScrollView&, bool decelerate) {
  dragging_ = false;
  decelerating_ = decelerate;
  if (!decelerate) processEndScrolling();
}

void VNCScrollerView::scrollViewDidEndDecelerating(platform::ScrollView&) {
  decelerating_ = false;
  processEndScrolling();
}

void VNCScrollerView::processEndScrolling() {
  const platform::Point o = contentOffset();
  // The distance since the last report, in remote pixels: moving from (0, 0) to (0, 150) at zoom 2
  // sends "sb0,75". Fractions are cut off towards zero.
  const double dx = (o.x - lastScroll_.x) / currentZoom_, dy = (o.y - lastScroll_.y) / currentZoom_;
  if (RFBConnection* connection = vncView_ ? vncView_->connection() : nullptr) {
    connection->sendCommand(platform::text::format("sb%d,%d", static_cast<int>(dx), static_cast<int>(dy)));
  }
  // Another scroll that ends before the settling reports only its own part.
  lastScroll_ = o;
  scrollTimer_.start(kSettleDelay, false, [this] { handleScrollTimer(); });
  // The top of the page lies at minus the top inset: with an inset of 200 that is an offset of
  // -200, give or take one point.
  const bool atTop = std::fabs(o.y + contentInset().top) <= 1;
  platform::NotificationCenter::defaultCenter().post(atTop ? "showIPhoneNavigationBar" : "hideIPhoneNavigationBar",
                                                     this);
}

void VNCScrollerView::scrollViewWillBeginZooming(platform::ScrollView&, platform::View*) {
  // Setting the scale back to 1 in handleScrollTimer() is no gesture of the user and must not hold
  // pictures back again.
  if (settling_) return;
  zooming_ = true;
  if (vncView_) vncView_->resetInterationTimer();
  scrollTimer_.stop();
  suspendPictures(true);
}

void VNCScrollerView::scrollViewDidEndZoomingWithViewAtScale(platform::ScrollView&, platform::View*, double scale) {
  zooming_ = false;
  const platform::Point o = contentOffset();
  if (RFBConnection* connection = vncView_ ? vncView_->connection() : nullptr) {
    const double w = vncView_->frame().width(), h = vncView_->frame().height();
    // The scale of this gesture multiplies the zoom already settled. A view of 1000 by 800 at zoom
    // 2, enlarged by 1.25, has a total of 2.5 and asks for 400 by 320.
    connection->sendResizeWithXAndYAndWidthAndHeight(7, 10, static_cast<int>(w / (scale * currentZoom_)),
                                                     static_cast<int>(h / (scale * currentZoom_)));
    const platform::EdgeInsets inset = contentInset();
    // The offset is measured in scaled content and is divided by both factors; the inset does not
    // grow with the gesture and is divided by the settled zoom alone. With zoom 1, scale 2, a left
    // inset of 100 and an offset of 300, x is 100 + 150 = 250.
    connection->sendCommand(
        platform::text::format("sx%d,%d", static_cast<int>(inset.left / currentZoom_ + o.x / scale / currentZoom_),
                               static_cast<int>(inset.top / currentZoom_ + o.y / scale / currentZoom_)));
  }
  // The shift caused by zooming has been reported as a position, so the next scroll must not count
  // it again.
  lastScroll_ = o;
  suspendPictures(true);
  scrollTimer_.start(kSettleDelay, false, [this] { handleScrollTimer(); });
}

// Ends a scroll or zoom once it has been quiet for kSettleDelay. The server already knows the new
// place, so the local offset and inset return to zero, and lastScroll_ with them.
void VNCScrollerView::handleScrollTimer() {
  setContentOffset({0, 0});
  setContentInset({});
  lastScroll_ = {0, 0};
  // Must read the scale before it is set back to 1. A zoom of 2 enlarged by 1.25 becomes 2.5, and
  // the new maximum scale is 5 / 2.5 = 2.
  currentZoom_ *= zoomScale();
  setMinimumZoomScale(kStartZoom / currentZoom_);
  setMaximumZoomScale(kMaxZoom / currentZoom_);
  // The total zoom lives in currentZoom_; the scroll view restarts at scale 1.
  settling_ = true;
  setZoomScale(1.0);
  settling_ = false;
  if (VNCContentView* content = vncView_ ? vncView_->getContentView() : nullptr) {
    content->videoImageView().setFrame(content->frame());
    content->setSuspendUpdate(false);
    content->showHeldPicture();
  }
}

void VNCScrollerView::updateBrowserSizeWithMaxXMaxYCurrentXCurrentY(int maxX, int maxY, int currentX, int currentY) {
  VNCContentView* content = vncView_ ? vncView_->getContentView() : nullptr;
  // Dropped while the user moves the page: it would pull the page from under the finger.
  if ((content && content->suspendUpdate()) || zooming_ || dragging_) return;
  // Remote pixels become view points through the settled zoom and any scale still applied.
  const double k = currentZoom_ * zoomScale();
  // The insets make room to scroll over parts of the page that are not in the picture. With maxY
  // 1000, currentY 200 and a factor of 1, there are 200 points above and 800 below.
  setContentInset({currentY * k, currentX * k, (maxY - currentY) * k, (maxX - currentX) * k});
  setContentOffset({0, 0});
}

// Fires every kPingInterval from setVNCView() on, and does nothing until there is an event filter
// and an open connection.
void VNCScrollerView::handlePingTimer() {
  RFBConnection* connection = vncView_ ? vncView_->connection() : nullptr;
  if (!eventFilter_ || !connection || !connection->isConnectionOpen()) return;
  eventFilter_->ping();
  eventFilter_->sendAllPendingQueueEntriesNow();
}

}  // namespace tandor
