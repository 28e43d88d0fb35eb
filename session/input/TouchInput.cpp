/*
 * Turns gestures and raw touches on the session view into messages for the server. In the gesture
 * modes, `touchesBegan` notes where and when a finger came down, and a later pan reads both to
 * choose between dragging and scrolling. In multi-touch mode the recognizers are off, and touches
 * go through the record table that `sendMultiTouch` empties step by step.
 * `currentDesktopMousePosition_` is kept in view points and passes through `viewToRemote` before
 * it is sent, while `mouseLocation_` holds the last remote point sent. `install` has to run before
 * `setMouseMode`, which otherwise finds no pointer view or recognizers to change.
 */
#include "session/input/TouchInput.h"

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "platform/ui/Image.h"
#include "session/input/LocalZoom.h"
#include "session/input/SessionInputHost.h"

namespace tandor {

using platform::GestureRecognizerState;
using platform::Point;

// The host, view and zoom are kept by reference, so they have to outlive this object.
TouchInput::TouchInput(SessionInputHost& host, platform::View& sessionView, LocalZoom& zoom)
    : host_(host), sessionView_(sessionView), zoom_(zoom) {}

TouchInput::~TouchInput() {
  // The resend timer's callback captures `this`, so it is stopped before the members go.
  stopMultiTouch();
  for (auto& recognizer : recognizers_) recognizer->setDelegate(nullptr);
}

void TouchInput::install() {
  mouseView_ = std::make_shared<platform::ImageView>(platform::Image::named(kCircleImage));
  mouseView_->setCenter({300, 300});
  mouseView_->setAlpha(0);
  sessionView_.addSubview(mouseView_);

  auto pinch = std::make_shared<platform::PinchGestureRecognizer>([this](platform::GestureRecognizer& r) {
    zoom_.handleZoomGesture(r.state(), static_cast<platform::PinchGestureRecognizer&>(r).scale());
  });
  auto panRecognizer = std::make_shared<platform::PanGestureRecognizer>(
      [this](platform::GestureRecognizer& r) { handlePanGesture(static_cast<platform::PanGestureRecognizer&>(r)); });
  auto tap = std::make_shared<platform::TapGestureRecognizer>(
      [this](platform::GestureRecognizer& r) { handleSingleFingerTapGesture(r); });
  auto threeFingerTap = std::make_shared<platform::TapGestureRecognizer>(
      [this](platform::GestureRecognizer& r) { handleTwoFingerTapGesture(r); });
  // Three fingers are required, although the handler's name says two.
  threeFingerTap->setNumberOfTouchesRequired(3);
  recognizers_ = {pinch, panRecognizer, tap, threeFingerTap};
  for (auto& recognizer : recognizers_) {
    recognizer->setDelaysTouchesEnded(false);
    recognizer->setDelegate(this);
    sessionView_.addGestureRecognizer(recognizer);
  }
}

// Changing the image keeps the view's origin and takes the new image's size; if the image is not
// found, the old frame stays.
void TouchInput::setPointerImage(const char* name, double alpha) {
  if (!mouseView_) return;
  mouseView_->setHidden(false);
  mouseView_->setAlpha(alpha);
  auto image = platform::Image::named(name);
  mouseView_->setImage(image);
  if (image) mouseView_->setFrame(platform::Rect(mouseView_->frame().origin, image->size()));
}

void TouchInput::enableRecognizers(bool enabled) {
  for (auto& recognizer : recognizers_) recognizer->setEnabled(enabled);
}

// Touch records are not cleared on a mode change; `finishTouches` still closes those whose fingers
// are down.
void TouchInput::setMouseMode(int mode) {
  mouseMode_ = mode;
  switch (mode) {
    case kMouseModeTouch:
    case kMouseModeDrag:
      // With alpha 0 the ring stays invisible until `positionMousePointer` animates it.
      setPointerImage(kCircleImage, 0);
      enableRecognizers(true);
      break;
    case kMouseModeMouse:
      setPointerImage(kPointerImage, 1.0);
      enableRecognizers(true);
      break;
    case kMouseModeMultiTouch:
      // The view has to deliver several fingers at once, and the recognizers are disabled so that
      // a touch is not also turned into a click or scroll.
      sessionView_.setMultipleTouchEnabled(true);
      enableRecognizers(false);
      break;
    default: enableRecognizers(true); break;
  }
}

// The steps apply to the point from the last to the first: move the view's centre to the origin,
// add the scroll, divide by the zoom, move back. With a centre of 500, zoom 2 and no scroll, 700
// becomes 500 + 200 / 2 = 600. The zoom divides, so it must not be 0.
Point TouchInput::viewToRemote(Point p) const {
  auto cx = static_cast<float>(sessionView_.frame().width() / 2),
       cy = static_cast<float>(sessionView_.frame().height() / 2);
  auto z = static_cast<float>(zoom_.nativeZoom());
  auto mapping = platform::AffineTransform::identity()
                     .translate(cx, cy)
                     .scale(1 / z, 1 / z)
                     .translate(static_cast<float>(zoom_.nativeScrollX()), static_cast<float>(zoom_.nativeScrollY()))
                     .translate(-cx, -cy);
  return mapping.apply(p);
}

void TouchInput::mouseAtButtons(Point point, unsigned mask) {
  auto clamp = [](double v) { return v < 0 ? 0.0 : (v >= 1024 ? 1023.0 : v); };
  Point clamped{clamp(point.x), clamp(point.y)};
  // The comparison uses the clamped point, so a drag that goes on beyond the page's corner sends
  // nothing more. A press and release at one point both go out, since their masks differ.
  if (clamped == mouseLocation_ && mask == lastMask_) return;
  mouseLocation_ = clamped;
  lastMask_ = mask;
  host_.writeBytes(
      ClientMessage::pointerEvent(static_cast<std::uint8_t>(mask), clamped.x, clamped.y, host_.scaleFactor()));
}

// Equal deltas are separate movements, so nothing is filtered here. `mouseLocation_` stays as it
// was, but the mask is remembered for later pointer steps.
void TouchInput::mouseMoveByButtons(Point delta, unsigned mask) {
  lastMask_ = mask;
  host_.writeBytes(
      ClientMessage::relativePointer(static_cast<std::uint8_t>(mask), delta.x, delta.y, host_.scaleFactor()));
}

void TouchInput::positionMousePointer() {
  if (!mouseView_) return;
  Point position = currentDesktopMousePosition_;
  if (mouseMode_ == kMouseModeMouse) {
    // The arrow's tip, the image's top-left corner, sits at the pointer.
    platform::Rect bounds = mouseView_->bounds();
    // A 20 by 30 image with the pointer at (100, 100) is centred at (110, 115).
    mouseView_->setCenter({position.x + bounds.width() / 2, position.y + bounds.height() / 2});
    return;
  }
  // A ring that grows and fades where the click landed.
  mouseView_->setCenter(position);
  mouseView_->setAlpha(1.0);
  // Set outside the animation block, so that the ring grows from a tenth of its size.
  mouseView_->setTransform(platform::AffineTransform::makeScale(0.1f, 0.1f));
  // The closure holds its own reference, so the view lives through the fade without this object.
  auto view = mouseView_;
  platform::View::animate(kPointerFadeSeconds, [view] {
    view->setTransform(platform::AffineTransform::identity());
    view->setAlpha(0);
  });
}

bool TouchInput::gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch& touch) {
  platform::View* view = touch.view();
  // The null check keeps a touch without a view from matching a missing GL view.
  return view == &sessionView_ || (view && view == host_.getGLView());
}

void TouchInput::handleSingleFingerTapGesture(platform::GestureRecognizer& recognizer) {
  if (recognizer.state() != GestureRecognizerState::Ended) return;
  singleFingerTap(recognizer.locationInView(&sessionView_));
}

void TouchInput::singleFingerTap(Point location) {
  host_.hasInteraction();
  if (mouseMode_ == kMouseModeTouch || mouseMode_ == kMouseModeDrag) {
    Point point = location;
    double now = platform::Clock::wallSeconds();
    // A quick second tap near the first lands exactly on it (a double click).
    if (std::abs(point.x - lastMouseDownPoint_.x) < kQuickTapDistance &&
        std::abs(point.y - lastMouseDownPoint_.y) < kQuickTapDistance && now - lastMouseUpTime_ < kQuickTapSeconds) {
      // Taps at (100, 100) and then (112, 95) within half a second differ by 12 and 5, both under
      // 20, so the second also clicks at (100, 100). The snapped point is stored again, so a third
      // tap is measured from the first one too.
      point = lastMouseDownPoint_;
    }
    mouseDownPoint_ = point;
    Point remote = viewToRemote(point);
    mouseAtButtons(remote, 1);
    mouseAtButtons(remote, 0);
    lastMouseUpTime_ = now;
    currentDesktopMousePosition_ = point;
    lastMouseDownPoint_ = point;
  } else if (mouseMode_ == kMouseModeMouse) {
    // The finger's place is ignored: the click lands where the arrow already is.
    Point remote = viewToRemote(currentDesktopMousePosition_);
    mouseAtButtons(remote, 1);
    mouseAtButtons(remote, 0);
  }
  positionMousePointer();
}

void TouchInput::handleTwoFingerTapGesture(platform::GestureRecognizer& recognizer) {
  if (recognizer.state() != GestureRecognizerState::Ended) return;
  host_.hasInteraction();
  if (host_.keyboardIsFirstResponder()) {
    host_.keyboardResignFirstResponder();
  } else {
    host_.keyboardBecomeFirstResponder();
  }
}

void TouchInput::handlePanGesture(platform::PanGestureRecognizer& recognizer) {
  pan(recognizer.state(), recognizer.translationInView(&sessionView_), recognizer.velocityInView(&sessionView_),
      recognizer.numberOfTouches(), recognizer.locationInView(&sessionView_));
}

void TouchInput::pan(GestureRecognizerState state, Point t, Point velocity, int touches, Point firstTouchLocation) {
  host_.hasInteraction();
  if (state == GestureRecognizerState::Cancelled || state == GestureRecognizerState::Failed) {
    // A button pressed at the pan's start is released, so that it does not stay down remotely.
    if (lastMask_ & 1) mouseAtButtons(viewToRemote(currentDesktopMousePosition_), 0);
    return;
  }
  if (state == GestureRecognizerState::Began) {
    // The finger count and the long-press flag are fixed here for the whole pan, so a finger added
    // or lifted later does not switch it between dragging and scrolling.
    numPanTouches_ = touches;
    zoom_.clearRemoteScroll();
    // Measured from `touchesBegan`, which has to have seen the finger first.
    longMouseDown_ = platform::Clock::wallSeconds() - mouseDownTime_ > PanDecision::kLongMouseDownSeconds;
    // This holds a translation, not a location; each step moves by the difference from it.
    lastMousePoint_ = t;
    switch (PanDecision::start(mouseMode_, longMouseDown_, numPanTouches_)) {
      case PanStart::DragAtFinger:
        currentDesktopMousePosition_ = mouseDownPoint_;
        // The pan is recognized only after the finger has moved. Pressed at x = 100, now at 110
        // with translation 0, the baseline becomes -10, so the first step adds 10 and the pointer
        // catches up with the finger.
        lastMousePoint_ = {t.x + mouseDownPoint_.x - firstTouchLocation.x,
                           t.y + mouseDownPoint_.y - firstTouchLocation.y};
        mouseAtButtons(viewToRemote(currentDesktopMousePosition_), 1);
        break;
      case PanStart::DragAtPointer: mouseAtButtons(viewToRemote(currentDesktopMousePosition_), 1); break;
      case PanStart::DecideLock:
        panLock_ = PanDecision::lockForAngle(PanDecision::angle(mouseDownPoint_, firstTouchLocation));
        break;
      case PanStart::Nothing: break;
    }
  }
  // `Began` also takes a step, right after its setup, so the offset prepared above is applied at
  // once.
  if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
    switch (PanDecision::step(mouseMode_, longMouseDown_, numPanTouches_)) {
      case PanStep::Pointer: panPointerStep(t); break;
      case PanStep::Scroll: panScrollStep(t); break;
      case PanStep::Nothing: break;
    }
    return;
  }
  if (state == GestureRecognizerState::Ended) {
    switch (PanDecision::end(mouseMode_, longMouseDown_, numPanTouches_)) {
      // The release goes to the last step's position; the translation that comes with `Ended` is
      // not applied.
      case PanEnd::Release: mouseAtButtons(viewToRemote(currentDesktopMousePosition_), 0); break;
      case PanEnd::Kinetic: zoom_.startKinetic(velocity, panLock_); break;
      case PanEnd::Nothing: break;
    }
  }
}

void TouchInput::wheel(double dx, double dy) {
  host_.hasInteraction();
  // A fling still running would add its own movement to the wheel's.
  zoom_.stopKinetic();
  zoom_.scrollBy(dx, dy);
}

void TouchInput::panPointerStep(Point t) {
  Point& p = currentDesktopMousePosition_;
  p.x += (t.x - lastMousePoint_.x) * mouseGain_;
  p.y += (t.y - lastMousePoint_.y) * mouseGain_;
  // The inner `max` keeps the upper bound from falling below 0 for an empty view, which
  // `std::clamp` does not allow.
  p.x = std::clamp(p.x, 0.0, std::max(sessionView_.frame().width() - 1, 0.0));
  p.y = std::clamp(p.y, 0.0, std::max(sessionView_.frame().height() - 1, 0.0));
  // Repeating the last mask keeps the button down during a drag and up during a plain move.
  mouseAtButtons(viewToRemote(p), lastMask_);
  if (mouseMode_ == kMouseModeMouse) positionMousePointer();
  lastMousePoint_ = t;
}

void TouchInput::panScrollStep(Point t) {
  mouseAtButtons(viewToRemote(t), 0);
  // The page follows the finger: a translation going from 0 to -10 vertically gives dy = 10,
  // towards what is below.
  double dx = lastMousePoint_.x - t.x, dy = lastMousePoint_.y - t.y;
  if (panLock_ == kPanLockHorizontal) dy = 0;
  if (panLock_ == kPanLockVertical) dx = 0;
  // The whole translation is stored, even on a locked axis, so the discarded part does not return
  // later.
  lastMousePoint_ = t;
  zoom_.scrollBy(dx, dy);
}

void TouchInput::touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event&) {
  // During the countdown a touch only resets the timer. It gets no record, so its later moves and
  // end change none.
  if (host_.countDownRunning()) {
    host_.resetInterationTimer();
    return;
  }
  host_.hasInteraction();
  host_.resetInterationTimer();
  zoom_.stopKinetic();
  if (mouseMode_ != kMouseModeMultiTouch) {
    mouseDownTime_ = platform::Clock::wallSeconds();
    if (!touches.empty()) mouseDownPoint_ = touches.front()->locationInView(&sessionView_);
    return;
  }
  for (auto* touch : touches) {
    Point p = touch->locationInView(&sessionView_);
    touchesIds_[touch->identity()] = TouchRecord{touchCounter_++, p.x, p.y, kTouchDown};
  }
  sendMultiTouch();
}

void TouchInput::touchesMoved(const std::vector<platform::Touch*>& touches, const platform::Event&) {
  if (mouseMode_ != kMouseModeMultiTouch) return;
  for (auto* touch : touches) followTouch(*touch);
  sendMultiTouch();
}

void TouchInput::touchesEnded(const std::vector<platform::Touch*>& touches, const platform::Event&) {
  finishTouches(touches);
}

void TouchInput::touchesCancelled(const std::vector<platform::Touch*>& touches, const platform::Event&) {
  finishTouches(touches);
}

void TouchInput::finishTouches(const std::vector<platform::Touch*>& touches) {
  // In every mode: a touch that began in multi-touch mode is finished even after a mode change,
  // so that its record is sent as up once and the resend timer stops.
  bool finished = false;
  for (auto* touch : touches) {
    if (TouchRecord* record = followTouch(*touch)) {
      // This state is internal: the next send reports it as a move at the final position, and the
      // one after as up.
      record->state = kTouchEnded;
      finished = true;
    }
  }
  if (finished || mouseMode_ == kMouseModeMultiTouch) sendMultiTouch();
}

TouchRecord* TouchInput::followTouch(const platform::Touch& touch) {
  auto it = touchesIds_.find(touch.identity());
  if (it == touchesIds_.end()) return nullptr;
  Point p = touch.locationInView(&sessionView_);
  it->second.x = p.x;
  it->second.y = p.y;
  // The pointer leads into the map and is good only until the record is erased, which
  // `sendMultiTouch` may do.
  return &it->second;
}

// A short touch is sent as down, then as a move when the finger lifts, then as up by the timer
// 0.05 seconds later, and is then erased.
void TouchInput::sendMultiTouch() {
  std::vector<TouchRecord> records;
  records.reserve(touchesIds_.size());
  for (auto& [identity, record] : touchesIds_) {
    TouchRecord sent = record;
    if (sent.state == kTouchEnded) sent.state = kTouchMove;
    records.push_back(sent);
  }
  host_.pushBytes(ClientMessage::multiTouch(records, host_.scaleFactor()));
  for (auto it = touchesIds_.begin(); it != touchesIds_.end();) {
    TouchRecord& record = it->second;
    // Read before the states advance, so that a record turning to up in this pass survives to be
    // sent as up.
    bool sentAsUp = record.state == kTouchUp;
    if (record.state == kTouchDown) record.state = kTouchMove;
    if (record.state == kTouchEnded) record.state = kTouchUp;
    it = sentAsUp ? touchesIds_.erase(it) : std::next(it);
  }
  host_.writeData();
  if (!touchesIds_.empty()) {
    // A running timer is left alone, since restarting it on each move would keep putting off the
    // resend.
    if (!multitouchTimer_.isActive()) multitouchTimer_.start(kMultiTouchResend, true, [this] { sendMultiTouch(); });
  } else {
    stopMultiTouch();
  }
}

// No up is sent for records dropped here. Numbering starts again from 0 for the next touches.
void TouchInput::stopMultiTouch() {
  touchesIds_.clear();
  touchCounter_ = 0;
  multitouchTimer_.stop();
}

}  // namespace tandor
