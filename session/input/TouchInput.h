#pragma once
// The user's fingers on the session view, turned into what the server understands: pointer
// messages from taps and pans, relative pointer messages, and raw multi-touch records. Owns the
// input mode, the pointer and its view, the four gesture recognizers and the pan's decision
// between moving the pointer and scrolling (scrolling and zooming themselves are LocalZoom's).
// The session view forwards its touch callbacks here. Main thread only.
#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/TimerHandle.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "session/input/PanDecision.h"
#include "session/wire/ClientMessage.h"

namespace tandor {

class LocalZoom;
class SessionInputHost;

inline constexpr const char* kCircleImage = "circle.png";
inline constexpr const char* kPointerImage = "pointer.png";

class TouchInput : public platform::GestureRecognizerDelegate {
 public:
  static constexpr double kMultiTouchResend = 0.05;
  static constexpr double kQuickTapDistance = 20;  // points
  static constexpr double kQuickTapSeconds = 0.5;
  static constexpr double kPointerFadeSeconds = 0.75;

  TouchInput(SessionInputHost& host, platform::View& sessionView, LocalZoom& zoom);
  ~TouchInput() override;
  TouchInput(const TouchInput&) = delete;
  TouchInput& operator=(const TouchInput&) = delete;

  // Adds the pointer view ("circle.png" centred at (300, 300), fully transparent) and the
  // pinch, pan, one-finger tap and three-finger tap recognizers to the session view.
  void install();

  void setMouseMode(int mode);
  int mouseMode() const { return mouseMode_; }

  // Sends a pointer message at a point of the remote page (clamped to 0..1023 points); the same
  // point and mask as the last message send nothing.
  void mouseAtButtons(platform::Point point, unsigned mask);
  void mouseMoveByButtons(platform::Point delta, unsigned mask);
  void positionMousePointer();
  // A point of the session view on the remote page, through the local zoom and pan.
  platform::Point viewToRemote(platform::Point p) const;

  // Gesture actions, and their cores with the recognizers' readings.
  void handleSingleFingerTapGesture(platform::GestureRecognizer& recognizer);
  void handleTwoFingerTapGesture(platform::GestureRecognizer& recognizer);
  void handlePanGesture(platform::PanGestureRecognizer& recognizer);
  void singleFingerTap(platform::Point location);
  void pan(platform::GestureRecognizerState state, platform::Point translation, platform::Point velocity, int touches,
           platform::Point firstTouchLocation);

  // The desktop's wheel: `dx`, `dy` points towards what is right of and below the page shown,
  // scrolled as a pan's steps are (the local pan first, the rest sent to the server), without a
  // fling after it.
  void wheel(double dx, double dy);

  bool gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer& recognizer,
                                           const platform::Touch& touch) override;

  // The session view's touch callbacks.
  void touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event);
  void touchesMoved(const std::vector<platform::Touch*>& touches, const platform::Event& event);
  void touchesEnded(const std::vector<platform::Touch*>& touches, const platform::Event& event);
  void touchesCancelled(const std::vector<platform::Touch*>& touches, const platform::Event& event);
  // Sends every multi-touch record and moves each on (down to move, ended to up, up forgotten).
  void sendMultiTouch();
  // Stops the resend timer and forgets the records (the session view's teardown).
  void stopMultiTouch();

  platform::ImageView* mouseView() const { return mouseView_.get(); }
  int panLock() const { return panLock_; }
  bool longMouseDown() const { return longMouseDown_; }
  std::size_t touchRecordCount() const { return touchesIds_.size(); }
  bool multiTouchTimerRunning() const { return multitouchTimer_.isActive(); }
  const std::vector<std::shared_ptr<platform::GestureRecognizer>>& recognizers() const { return recognizers_; }

 private:
  void setPointerImage(const char* name, double alpha);
  void enableRecognizers(bool enabled);
  void finishTouches(const std::vector<platform::Touch*>& touches);
  // The record of `touch` moved to where the touch now is; nullptr for a touch without one.
  TouchRecord* followTouch(const platform::Touch& touch);
  void panPointerStep(platform::Point translation);
  void panScrollStep(platform::Point translation);

  SessionInputHost& host_;
  platform::View& sessionView_;
  LocalZoom& zoom_;
  int mouseMode_ = kMouseModeTouch;
  platform::Point mouseLocation_;
  unsigned lastMask_ = 0;
  platform::Point mouseDownPoint_;
  platform::Point lastMouseDownPoint_;
  double lastMouseUpTime_ = 0;
  platform::Point currentDesktopMousePosition_;
  double mouseDownTime_ = 0;
  bool longMouseDown_ = false;
  platform::Point lastMousePoint_;
  int numPanTouches_ = 0;
  int panLock_ = kPanLockNone;
  double mouseGain_ = 1.0;
  std::map<int, TouchRecord> touchesIds_;
  std::uint32_t touchCounter_ = 0;
  std::shared_ptr<platform::ImageView> mouseView_;
  platform::TimerHandle multitouchTimer_;
  std::vector<std::shared_ptr<platform::GestureRecognizer>> recognizers_;
};

}  // namespace tandor
