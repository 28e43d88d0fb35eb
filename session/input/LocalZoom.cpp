/*
 * Splits each pan and pinch into a part applied to the stream view and a part sent to the server.
 * Scroll steps and kinetic ticks both go through applyLocalPan, and what it leaves over is scaled
 * and summed until a one-shot timer sends it. A pinch picks a band on its first update and keeps
 * it until the next pinch begins. The pan limits depend on the local zoom, so the pan must be
 * limited again whenever that zoom changes.
 */
#include "session/input/LocalZoom.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/View.h"
#include "session/input/InputDefaultsKeys.h"
#include "session/input/PanDecision.h"
#include "session/input/SessionInputHost.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {

using platform::Point;

LocalZoom::LocalZoom(SessionInputHost& host, const platform::View& sessionView)
    : host_(host), sessionView_(sessionView) {}

// The timer callbacks capture this object, so they must not outlive it.
LocalZoom::~LocalZoom() { stopTimers(); }

void LocalZoom::stopTimers() {
  stopKinetic();
  deferredRemoteScrollTimer_.stop();
}

double LocalZoom::limitToBand(double zoom, int band) {
  switch (band) {
    case kZoomRemoteOut: return std::clamp(zoom, 0.5, 1.0);
    case kZoomLocal: return std::clamp(zoom, 1.0, 2.0);
    case kZoomLocalAndRemoteIn: return std::clamp(zoom, 2.0, 5.0);
    default: return std::clamp(zoom, 0.5, 5.0);
  }
}

// Exactly 1 and exactly 2 both count as local zoom.
int LocalZoom::bandFor(double zoom) {
  if (zoom < 1) return kZoomRemoteOut;
  if (zoom > 2) return kZoomLocalAndRemoteIn;
  return kZoomLocal;
}

// The lock is applied before the limits. Without a lock, (620, 25) becomes (500, 0); a component
// of exactly 30 is kept.
Point LocalZoom::flickVelocity(Point v, int panLock) {
  if (panLock == kPanLockVertical) v.x = 0;
  if (panLock == kPanLockHorizontal) v.y = 0;
  auto limit = [](double c) {
    c = std::clamp(c, -kMaximumFlickSpeed, kMaximumFlickSpeed);
    return (c > -kMinimumFlickSpeed && c < kMinimumFlickSpeed) ? 0.0 : c;
  };
  return {limit(v.x), limit(v.y)};
}

platform::AffineTransform LocalZoom::streamTransform(double zoom, double scrollX, double scrollY) {
  auto z = static_cast<float>(zoom);
  return platform::AffineTransform::makeScale(z, z).concat(
      platform::AffineTransform::makeTranslation(static_cast<float>(-scrollX), static_cast<float>(-scrollY)));
}

// A zero-width keyboard rectangle means none is up. With a view 768 high and the keyboard's top at
// 416, the allowance is 352.
double LocalZoom::keyboardAllowance() const {
  platform::Rect keyboard = host_.keyboardBounds();
  if (keyboard.width() == 0) return 0;
  return sessionView_.frame().height() - keyboard.minY();
}

// The limits are half of what the magnified picture exceeds the view by: width 1000 at 1.5x allows
// 250 either way. At 1x the horizontal limit is 0, so a horizontal step from the middle is left
// entirely to the caller.
Point LocalZoom::applyLocalPan(double dx, double dy, double keyboardAllowance) {
  double w = sessionView_.frame().width(), h = sessionView_.frame().height(), z = nativeZoom_;
  double limitX = w * z / 2 - w / 2;
  double lowY = -(h * z / 2 - h / 2), highY = (h * z / 2 - h / 2) + keyboardAllowance;
  // Answers the step that ends on the limit: at 240 with limit 250, a step of 30 yields 10. If the
  // position already lies outside, even a zero step yields the correction back inside.
  auto applied = [](double position, double step, double low, double high) {
    if (position + step > high) return high - position;
    if (position + step < low) return low - position;
    return step;
  };
  double ax = applied(nativeScrollX_, dx, -limitX, limitX);
  double ay = applied(nativeScrollY_, dy, lowY, highY);
  nativeScrollX_ += ax;
  nativeScrollY_ += ay;
  setStreamTransform();
  return {ax, ay};
}

void LocalZoom::setStreamTransform() {
  if (platform::View* stream = host_.getGLView()) {
    stream->setTransform(streamTransform(nativeZoom_, nativeScrollX_, nativeScrollY_));
  }
}

void LocalZoom::resetLocalZoom() {
  nativeZoom_ = 1.0;
  // The next pinch starts from this value, so it has to return to 1 together with the local zoom.
  currentZoom_ = 1.0;
  nativeScrollX_ = nativeScrollY_ = 0;
  setStreamTransform();
}

// Of a 30-point step with 10 applied locally, 20 remain; at a scale factor of 2, 40 are added to
// the deferred sum.
void LocalZoom::scrollBy(double dx, double dy) {
  Point applied = applyLocalPan(dx, dy, keyboardAllowance());
  remoteScrollX_ = static_cast<float>(dx - applied.x);
  remoteScrollY_ = static_cast<float>(dy - applied.y);
  if (remoteScrollX_ == 0 && remoteScrollY_ == 0) return;
  deferredRemoteScrollX_ += static_cast<float>(remoteScrollX_ * host_.scaleFactor());
  deferredRemoteScrollY_ += static_cast<float>(remoteScrollY_ * host_.scaleFactor());
  deferRemoteScroll();
}

void LocalZoom::deferRemoteScroll() {
  // While a send is pending, new steps only add to the sums and do not push the send back. At 30
  // frames per second the wait is 1/60 second; without a frame rate it is 0.1.
  if (deferredRemoteScrollTimer_.isActive()) return;
  double fps = host_.frameRate();
  double delay = fps > 0 ? 1.0 / (2.0 * fps) : 0.1;
  deferredRemoteScrollTimer_.start(delay, false, [this] { deferredRemoteScroll(); });
}

void LocalZoom::deferredRemoteScroll() {
  deferredRemoteScrollTimer_.stop();
  host_.sendCommand(platform::text::format("sb%d,%d", static_cast<int>(std::trunc(deferredRemoteScrollX_)),
                                           static_cast<int>(std::trunc(deferredRemoteScrollY_))));
  // The sums are cleared once sent, so the next command carries only newer movement.
  deferredRemoteScrollX_ = deferredRemoteScrollY_ = 0;
  if (++pingCounter_ % 10 == 0) host_.handlePingTimer();
}

void LocalZoom::startKinetic(Point velocity, int panLock) {
  Point v = flickVelocity(velocity, panLock);
  if (v.x == 0 && v.y == 0) return;
  // Stored before the setting is checked, so scrollVelocity() reports the flick even when the tail
  // is switched off.
  scrollVelocityX_ = static_cast<float>(v.x);
  scrollVelocityY_ = static_cast<float>(v.y);
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.objectForKey(QuilmKinetic) && defaults.integerForKey(QuilmKinetic) != 0) return;
  stopKinetic();
  kineticScrollTimer_.start(kKineticTick, true, [this] { handleKineticScroll(); });
}

void LocalZoom::stopKinetic() { kineticScrollTimer_.stop(); }

void LocalZoom::handleKineticScroll() {
  host_.hasInteraction();
  float vx = scrollVelocityX_, vy = scrollVelocityY_;
  scrollVelocityX_ = static_cast<float>(vx / kKineticDivisor);
  scrollVelocityY_ = static_cast<float>(vy / kKineticDivisor);
  remoteScrollX_ = remoteScrollY_ = 0;
  // The velocity is per second and a tick is 1/60 second, and the picture scrolls against the
  // finger: 300 gives a step of -5, and the next tick starts from about 291.3.
  double dx = -vx / 60.0, dy = -vy / 60.0;
  Point applied = applyLocalPan(dx, dy, keyboardAllowance());
  remoteScrollX_ = static_cast<float>(dx - applied.x);
  remoteScrollY_ = static_cast<float>(dy - applied.y);
  if (remoteScrollX_ != 0 || remoteScrollY_ != 0) {
    double scale = host_.scaleFactor();
    deferredRemoteScrollX_ += static_cast<float>(remoteScrollX_ * scale);
    deferredRemoteScrollY_ += static_cast<float>(remoteScrollY_ * scale);
    auto& defaults = platform::UserDefaults::standard();
    // With the setting absent or 3, the first tick that leaves a remainder hands the tail to the
    // server; otherwise ticks continue here and their remainders are batched.
    if (!defaults.objectForKey(QuilmFlashEngineV2) || defaults.integerForKey(QuilmFlashEngineV2) == 3) {
      // The server continues the fling from here.
      stopKinetic();
      // The velocity sent is the already slowed one, followed by the tick rate and the divisor. A
      // flick of 300 at scale 2 and 1.5x zoom goes out as about -388.35.
      host_.sendCommand(platform::text::format("ks%f,%f,%f,%f", -(scrollVelocityX_ * scale) / nativeZoom_,
                                               -(scale * scrollVelocityY_) / nativeZoom_, 60.0, kKineticDivisor));
    } else {
      deferRemoteScroll();
    }
  }
  // Steps under one point on both axes, meaning speeds below 60 points per second, end the tail.
  if (dx > -1 && dx < 1 && dy > -1 && dy < 1) stopKinetic();
}

void LocalZoom::handleZoomGesture(platform::GestureRecognizerState state, double scale) {
  using State = platform::GestureRecognizerState;
  host_.hasInteraction();
  if (state == State::Ended || state == State::Cancelled) {
    // -1 marks that no pinch is running; the next update then takes the current zoom as its base.
    zoomStart_ = -1;
    return;
  }
  if (state != State::Began && state != State::Changed) return;
  if (state == State::Began) zoomMode_ = kZoomUndecided;
  if (zoomStart_ == -1) zoomStart_ = currentZoom_;
  double previousRemote = remoteZoom_;
  currentZoom_ = zoomStart_ * ((static_cast<float>(scale) - 1) + 1);
  currentZoom_ = limitToBand(currentZoom_, zoomMode_);
  remoteZoom_ = 1.0;
  // Chosen after the full-range limit and then kept: a local pinch from 1.5 with scale 2 first
  // aims at 3 but on later updates stops at 2.
  if (zoomMode_ == kZoomUndecided) zoomMode_ = bandFor(currentZoom_);
  switch (zoomMode_) {
    case kZoomRemoteOut:
      nativeZoom_ = 1.0;
      remoteZoom_ = currentZoom_;
      break;
    case kZoomLocal:
      nativeZoom_ = currentZoom_;
      remoteZoom_ = 1.0;
      break;
    default:
      nativeZoom_ = 2.0;
      // The local view already supplies a factor of 2, so a zoom of 3 asks the server for 1.5.
      remoteZoom_ = currentZoom_ * 0.5;
      break;
  }
  // The empty pan pulls the position inside the new zoom's limits and refreshes the transform.
  applyLocalPan(0, 0, 0);
  double change = (previousRemote - remoteZoom_) / previousRemote;
  if (change > 0.05 || change < -0.05) {
    host_.sendCommand(platform::text::format("zm%f", remoteZoom_));
  } else {
    // Keeping the last sent value lets small changes add up: from 1.0, 1.04 is held back, but 1.06
    // is sent.
    remoteZoom_ = previousRemote;
  }
}

}  // namespace tandor
