#pragma once
// The framebuffer session's touch and zoom view: a scroll view around the picture that turns
// the user's touches into pointer, click, drag and wheel input for the event filter, by mouse
// mode (0 touch, 1 mouse pointer, 2 drag): a touch that moves less than 5 remote pixels is a
// tap, resolved 0.7 s after the last one (a mouse's click at once, as the desktop counts double
// clicks itself); 0.5 s without moving is a long press; in touch mode
// the finger's travel turns the wheel every 50 pixels. It zooms the picture, tells the server
// about scrolls and zooms ("sb", "sx", a resize), keeps the pointer image where the remote
// pointer is and pings the server every second.
//
// Positions sent are remote pixels: points of the picture divided by currentZoom.
#include "platform/foundation/TimerHandle.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/ScrollView.h"

namespace tandor {

class EventFilter;
class VNCView;

class VNCScrollerView : public platform::ScrollView,
                        public platform::ScrollViewDelegate,
                        public platform::DesktopWheelInput {
 public:
  static constexpr double kStartZoom = 0.46875;
  static constexpr double kTapDelay = 0.7;
  static constexpr double kLongPressDelay = 0.5;
  static constexpr double kPingInterval = 1.0;
  static constexpr double kSettleDelay = 1.0;
  static constexpr double kDragSlack = 5;
  static constexpr double kWheelStep = 50;

  explicit VNCScrollerView(platform::Rect frame);

  // The session view, once it is built: the pointer goes to its middle and the ping starts.
  void setVNCView(VNCView* view);
  void setEventFilter(EventFilter* filter) { eventFilter_ = filter; }
  EventFilter* eventFilter() const { return eventFilter_; }
  void setMouseMode(int mode);
  int mouseMode() const { return mouseMode_; }
  void updateBrowserSizeWithMaxXMaxYCurrentXCurrentY(int maxX, int maxY, int currentX, int currentY);
  // The desktop's wheel over the picture turns the remote wheel under the pointer, as far as a
  // finger's travel of the same length would (a notch turns it at least once): the server
  // scrolls, whatever the mouse mode, instead of the picture moving here.
  void wheel(platform::Point point, double dx, double dy) override;
  void setKeyboardState(bool showing) { showingKeyboard_ = showing; }
  double currentZoom() const { return currentZoom_; }
  void setCurrentZoom(double zoom) { currentZoom_ = zoom; }
  platform::Point mousePosition() const { return currentDesktopMousePosition_; }
  bool canBecomeFirstResponder() const override { return true; }
  void stopTimers();

  void touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;
  void touchesMoved(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;
  void touchesEnded(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;

  platform::View* viewForZoomingInScrollView(platform::ScrollView&) override { return contentOuterView_; }
  void scrollViewDidScroll(platform::ScrollView&) override;
  void scrollViewWillBeginDragging(platform::ScrollView&) override;
  void scrollViewDidEndDraggingWillDecelerate(platform::ScrollView&, bool decelerate) override;
  void scrollViewDidEndDecelerating(platform::ScrollView&) override;
  void scrollViewWillBeginZooming(platform::ScrollView&, platform::View*) override;
  void scrollViewDidEndZoomingWithViewAtScale(platform::ScrollView&, platform::View*, double scale) override;

 private:
  platform::Point remotePoint(const std::vector<platform::Touch*>& touches) const;
  int touchCount(const std::vector<platform::Touch*>& touches, const platform::Event& event) const;
  void handleMouseDownTimer();
  void handleTapTimer();
  void handlePingTimer();
  void handleScrollTimer();
  void processEndScrolling();
  void pointerMove(platform::Point c);
  void wheelSteps(platform::Point c);
  void click(platform::Point p, bool right);
  void zoomToggle();
  void positionMousePointer();
  void showPointer(double alpha);
  void suspendPictures(bool suspend);

  EventFilter* eventFilter_ = nullptr;
  VNCView* vncView_ = nullptr;
  platform::View* contentOuterView_ = nullptr;
  platform::TimerHandle tapTimer_, mouseDownTimer_, pingTimer_, scrollTimer_;
  platform::Point currentDesktopMousePosition_;
  platform::Point mouseDownPoint_, lastMouseDownPoint_, lastMousePoint_;
  bool hasDragged_ = false;
  int maxTouches_ = 0;
  int tapCount_ = 0;
  bool pointerClick_ = false;  // the touch in progress is a mouse's click
  int mouseMode_ = 0;
  bool showingKeyboard_ = false;
  bool longMouseDown_ = false;
  platform::Point lastScroll_;
  double currentZoom_ = kStartZoom;
  bool settling_ = false;                // the scroll view's own zoom back to scale 1
  bool directionalLockEnabled_ = false;  // a drag in touch mode in a browser tab keeps to its first axis
  bool dragging_ = false;
  bool decelerating_ = false;
  bool zooming_ = false;
  platform::Point dragStartOffset_;
  enum class DragAxis { Undecided, Horizontal, Vertical } dragAxis_ = DragAxis::Undecided;
};

}  // namespace tandor
