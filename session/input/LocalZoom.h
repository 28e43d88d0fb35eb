#pragma once
// Zooming and scrolling split between the device and the server. Between 1x and 2x the stream
// view is magnified and panned locally; what the local pan cannot absorb goes to the server as
// "sb" (coalesced, at most one per half frame period, a ping with every tenth), a flick's tail
// is handed over as "ks", and the remote zoom as "zm". Main thread only.
#include <memory>

#include "platform/foundation/TimerHandle.h"
#include "platform/ui/AffineTransform.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/GestureRecognizer.h"

namespace platform {
class View;
}

namespace tandor {

class SessionInputHost;

// Band of a running pinch: 0 undecided, 1 remote zoom-out, 2 local zoom, 3 local 2x plus
// remote zoom-in.
enum ZoomBand : int { kZoomUndecided = 0, kZoomRemoteOut = 1, kZoomLocal = 2, kZoomLocalAndRemoteIn = 3 };

class LocalZoom {
 public:
  static constexpr double kKineticTick = 1.0 / 60.0;
  static constexpr double kKineticDivisor = 1.03;
  static constexpr double kMaximumFlickSpeed = 500;  // points per second
  static constexpr double kMinimumFlickSpeed = 30;

  // `sessionView` gives the size the local pan is limited by.
  LocalZoom(SessionInputHost& host, const platform::View& sessionView);
  ~LocalZoom();
  LocalZoom(const LocalZoom&) = delete;
  LocalZoom& operator=(const LocalZoom&) = delete;

  // --- Pure rules ---
  // The pinched zoom kept within a band's limits.
  static double limitToBand(double zoom, int band);
  // The band a pinch's first update picks.
  static int bandFor(double zoom);
  // A flick's velocity: clamped to +-500, components under 30 dropped, the locked axis zeroed.
  static platform::Point flickVelocity(platform::Point velocity, int panLock);
  // The stream view's transform for a zoom and a local pan.
  static platform::AffineTransform streamTransform(double zoom, double scrollX, double scrollY);

  // --- Local pan ---
  // Moves the local pan by (dx, dy) within its limits (with `keyboardAllowance` more room at
  // the bottom) and transforms the stream view; answers the part applied.
  platform::Point applyLocalPan(double dx, double dy, double keyboardAllowance);
  // The height covered by the key toolbar and keyboard while they are up, else 0.
  double keyboardAllowance() const;
  // Back to 1x without a local pan (the view or picture size changed); the remote zoom stays.
  void resetLocalZoom();
  // Stops the kinetic and deferred-scroll timers (the session's teardown); nothing more is sent.
  void stopTimers();

  // --- Gestures ---
  // A scroll step of (dx, dy) points: absorbed locally where possible, the rest deferred to "sb".
  void scrollBy(double dx, double dy);
  // A pan's end with its velocity in points per second.
  void startKinetic(platform::Point velocity, int panLock);
  void stopKinetic();
  bool kineticRunning() const { return kineticScrollTimer_.isActive(); }
  // The pinch recognizer's action.
  void handleZoomGesture(platform::GestureRecognizerState state, double scale);

  double nativeZoom() const { return nativeZoom_; }
  void setNativeZoom(double zoom) { nativeZoom_ = zoom; }
  double nativeScrollX() const { return nativeScrollX_; }
  double nativeScrollY() const { return nativeScrollY_; }
  void setNativeScroll(double x, double y) {
    nativeScrollX_ = x;
    nativeScrollY_ = y;
  }
  double currentZoom() const { return currentZoom_; }
  double remoteZoom() const { return remoteZoom_; }
  int zoomMode() const { return zoomMode_; }
  platform::Point scrollVelocity() const { return {scrollVelocityX_, scrollVelocityY_}; }
  void clearRemoteScroll() { remoteScrollX_ = remoteScrollY_ = 0; }
  int pingCounter() const { return pingCounter_; }

 private:
  void handleKineticScroll();
  void deferRemoteScroll();
  void deferredRemoteScroll();
  void setStreamTransform();

  SessionInputHost& host_;
  const platform::View& sessionView_;
  double nativeZoom_ = 1.0;
  double nativeScrollX_ = 0, nativeScrollY_ = 0;
  double currentZoom_ = 1.0;
  double remoteZoom_ = 1.0;
  double zoomStart_ = -1.0;
  int zoomMode_ = kZoomUndecided;
  float remoteScrollX_ = 0, remoteScrollY_ = 0;
  float deferredRemoteScrollX_ = 0, deferredRemoteScrollY_ = 0;
  float scrollVelocityX_ = 0, scrollVelocityY_ = 0;
  int pingCounter_ = 0;
  platform::TimerHandle kineticScrollTimer_;
  platform::TimerHandle deferredRemoteScrollTimer_;
};

}  // namespace tandor
