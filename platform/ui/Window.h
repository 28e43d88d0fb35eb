#pragma once
// The window: the root of a view tree on a screen, the holder of the root view controller, and
// the place where touch events enter. Tests feed it synthetic touches (touchBegan and friends);
// each becomes one event, which sendEvent delivers to the gesture recognizers of the touched
// view and its ancestors, then to the touched view itself.
#include <map>
#include <memory>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace platform {

class Screen;
class ViewController;

class Window : public View {
 public:
  // A window filling the main screen.
  Window();
  explicit Window(Rect frame);
  // Cancels the touches still down, so that no recognizer keeps one.
  ~Window() override;

  std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
  // Installs the controller's view, sized to the window, and runs its appearance calls.
  void setRootViewController(std::shared_ptr<ViewController> controller);
  // Shows the window and makes it the application's key window.
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  Screen* screen() const { return screen_; }
  void setScreen(Screen* screen) { screen_ = screen; }

  // The areas to redraw (window coordinates), gathered from the views' changes until taken.
  void addDirtyRect(Rect rect);
  bool needsDisplay() const { return !dirtyRects_.empty(); }
  std::vector<Rect> takeDirtyRects();

  // Delivers one event to recognizers and views.
  virtual void sendEvent(const Event& event);
  // The key window's keyboard accessory (drawn over it) first, then the window's views.
  View* hitTest(Point p) override;

  // Synthetic input. `finger` names a touch from began to ended; points are in the window.
  // `pointer`: made by a mouse button, whose clicks the desktop counts (`tapCount`) as it goes down.
  void touchBegan(int finger, Point location, int tapCount = 1, bool pointer = false);
  void touchMoved(int finger, Point location);
  void touchEnded(int finger);
  void touchCancelled(int finger);

 private:
  void emit(int finger, TouchPhase phase, Point location);
  void deliverPhase(TouchPhase phase, const std::vector<Touch*>& touches, const Event& event);

  std::shared_ptr<ViewController> rootViewController_;
  Screen* screen_;
  std::map<int, std::shared_ptr<Touch>> liveTouches_;
  std::vector<Rect> dirtyRects_;
};

}  // namespace platform
