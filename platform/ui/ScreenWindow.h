#pragma once
// A desktop window (SDL2) that shows the screen and takes input for it. It shows the key
// window as the screen renderer draws it, redrawn only when something changed. A mouse press,
// drag and release are one touch; with Ctrl held, a drag is a two-finger pinch about the
// press point; the wheel scrolls the scroll view under the pointer; typed text, Backspace and
// Return go to the first responder when it takes key input. While an alert or action sheet is
// up, a click on one of its buttons answers it and nothing else is touched. Main thread only.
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
  void pressed(Point p, bool pinch);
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
};

}  // namespace platform
