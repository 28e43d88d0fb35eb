#pragma once
// A desktop window (SDL2) that shows the screen and takes input for it. It shows the key
// window as the screen renderer draws it, redrawn only when something changed. Its mouse, wheel
// and keys go through WindowInput, the one way in for desktop input (see there for what each
// becomes); Ctrl+V pastes the desktop's clipboard as typed text and Ctrl+C copies the
// responder's selection to it. The text of each key press is the one it had when the X server
// delivered it (KeyPressTexts), whatever the keyboard map became before the press was handled.
// The desktop has a hardware keyboard: no on-screen keyboard is drawn for fields. A resize of
// the window is a new size of the screen, never smaller than the layout's narrower side. The
// application's state follows the window as it would a phone's screen: losing the keyboard
// focus resigns active, minimising or hiding enters the background, getting the focus back or
// restoring the window makes it active again. While it is open, the main screen's scale is the window's, so that
// nothing draws more pixels than the window shows. While nothing changes it does no work: it waits on the display
// connection for events, and hears of changes to the screen (ScreenChanges), drawing at most kFramesPerSecond pictures
// a second while something animates. Its pictures go to the display on a thread of its own (PictureHandOver),
// whose wait for the display server a quit does not share. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <boost/asio/posix/stream_descriptor.hpp>

#include "platform/foundation/Clock.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/WindowInput.h"

union SDL_Event;
struct SDL_Window;

namespace platform {

class KeyPressReader;
class KeyPressTexts;
class PictureHandOver;

class ScreenWindow {
 public:
  static constexpr double kFramesPerSecond = 60;

  // A window the size of the main screen in points times `scale`; nullptr, with `error` set,
  // when there is no display to open it on. `quitting` tells whether the program has been asked
  // to quit: it is asked between the opening's steps, each of which can take a good part of a
  // second on a busy display, and the rest is skipped (nullptr, `error` empty) once it says so.
  // The window keeps it: a quitting program's window draws nothing more.
  static std::unique_ptr<ScreenWindow> open(
      double scale, std::string& error, std::function<bool()> quitting = [] { return false; });

  // The same opening on a thread of its own, while the main run loop goes on: starting the
  // display's library, making the window and showing it take round trips to the display server,
  // up to seconds of them on a busy one, which would hold a quit that comes meanwhile. The window
  // is handed to the main thread once it is shown, and only then used there: `opened` gets it
  // there, or nullptr with the error. Dropping the Opening before that abandons it: `opened` is
  // not called, and what the thread made or is still making is left to the display server, which
  // takes it away when the process ends (a program that quits does not wait for it).
  class Opening {
   public:
    struct Shared;
    explicit Opening(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    ~Opening();
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;

   private:
    std::shared_ptr<Shared> shared_;
  };
  using Opened = std::function<void(std::unique_ptr<ScreenWindow> window, const std::string& error)>;
  static std::unique_ptr<Opening> openBehindMainThread(double scale, std::function<bool()> quitting, Opened opened);

  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;

  // Called when the user closes the window.
  std::function<void()> onClose;

  // Handles the waiting events, then shows a new picture when something changed.
  void step();
  // Steps on the main run loop whenever events arrive or the screen changes, at most
  // kFramesPerSecond times a second, for as long as the window lives. Where the display's
  // events cannot be waited for, it steps kFramesPerSecond times a second.
  void start();

  const ScreenRenderer& renderer() const { return *renderer_; }

 private:
  ScreenWindow(SDL_Window* window, std::unique_ptr<KeyPressReader> keyReader, Size size, double scale,
               std::function<bool()> quitting);
  // `typedAfter`: the text a key press types after its KEYDOWN is handled.
  void handle(const SDL_Event& event, const std::string& typedAfter);
  void followWindowState(int windowEvent);
  void keyDown(int key, int modifiers);
  void resized(int width, int height);
  void present(bool everything);
  Point toPoints(int x, int y) const;
  // A step at the next frame's time, unless one is already due.
  void scheduleStep();
  void waitForEvents();

  SDL_Window* window_;
  std::function<bool()> quitting_;
  double scale_;
  double screenScale_;  // the main screen's scale before the window opened, given back at its end
  std::unique_ptr<ScreenRenderer> renderer_;
  TimerHandle timer_;
  TimePoint lastStep_{};
  // The display connection, watched (not owned) while the window waits for events.
  std::unique_ptr<boost::asio::posix::stream_descriptor> connection_;
  bool waiting_ = false;
  WindowInput input_;
  std::unique_ptr<KeyPressTexts> keyTexts_;
  bool hadFocus_ = false;
  std::unique_ptr<PictureHandOver> handOver_;
};

}  // namespace platform
