#pragma once
// A desktop window (SDL2) that shows the screen and takes input for it. It shows the key
// window as the screen renderer draws it, redrawn only when something changed. A mouse press,
// drag and release are one touch (a double click a touch with two taps); with Ctrl held, a drag
// is a two-finger pinch about the press point; the wheel scrolls the scroll view under the
// pointer. Typed text and the editing keys go to the first responder: all named keys to one that
// takes a desktop keyboard, Backspace and Return to any that takes key input; Ctrl+V pastes the
// desktop's clipboard as typed text and Ctrl+C copies the responder's selection to it. While an alert or action sheet is
// up, a click on one of its buttons answers it and nothing else is touched. The application's
// state follows the window as it would a phone's screen: losing the keyboard focus resigns
// active, minimising or hiding enters the background, getting the focus back or restoring the
// window makes it active again. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/ScreenRenderer.h"

union SDL_Event;
struct SDL_Window;

namespace platform {

class Timer;

class ScreenWindow {
 public:
  static constexpr double kFramesPerSecond = 60;
  static constexpr double kPinchSpread = 40;  // points from the press point to each finger
  static constexpr double kWheelStep = 40;    // points scrolled per wheel notch

  // A window the size of the main screen in points times `scale`; nullptr, with `error` set,
  // when there is no display to open it on.
  static std::unique_ptr<ScreenWindow> open(double scale, std::string& error);
  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;

  // Called when the user closes the window.
  std::function<void()> onClose;

  // Handles the waiting events, then shows a new picture when something changed.
  void step();
  // Steps kFramesPerSecond times a second on the main run loop, for as long as the window lives.
  void start();

  const ScreenRenderer& renderer() const { return renderer_; }

 private:
  ScreenWindow(SDL_Window* window, Size size, double scale);
  void handle(const SDL_Event& event);
  void followWindowState(int windowEvent);
  void typed(const std::string& text);
  void keyDown(int key, int modifiers);
  void pressed(Point p, bool pinch, int clicks);
  void dragged(Point p);
  void released(Point p);
  void wheeled(Point p, double dx, double dy);
  void present(bool everything);
  Point toPoints(int x, int y) const;

  SDL_Window* window_;
  double scale_;
  ScreenRenderer renderer_;
  std::shared_ptr<Timer> timer_;
  // The gesture in progress.
  enum class Gesture { None, Touch, Pinch, ModalButton } gesture_ = Gesture::None;
  Point pressPoint_;
  int modalButton_ = -1;
  bool hadFocus_ = false;
};

}  // namespace platform
