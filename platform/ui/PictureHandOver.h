#pragma once
// Hands a window's pictures to the display on a thread of its own, so that a quit never waits for
// the display server. SDL waits for the server after every picture it sends on X11 (it syncs, so
// that the shared memory the picture lies in is not drawn over before the server has read it), and
// a busy server takes up to seconds to answer, the window's first picture most of all. The main
// thread still waits for each hand-over, so that it draws into the window's surface only once the
// server has read it and makes no other call into SDL meanwhile; but a quit ends the wait at once.
// The hand-over then goes on unwaited for, and the window and its surface are left as they are.
#include <SDL2/SDL_rect.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

struct SDL_Window;

namespace platform {

class PictureHandOver {
 public:
  // `quitting` tells whether the program has been asked to quit.
  PictureHandOver(SDL_Window* window, std::function<bool()> quitting);
  // Ends the thread; one still in a hand-over that a quit stopped waiting for is left to end on
  // its own.
  ~PictureHandOver();
  PictureHandOver(const PictureHandOver&) = delete;
  PictureHandOver& operator=(const PictureHandOver&) = delete;

  // Shows the parts `rects` of the window's surface; returns once the display has them, or false
  // at once when the program is asked to quit before that (nothing of the window is to be used
  // from then on).
  bool handOver(std::vector<SDL_Rect> rects);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::function<bool()> quitting_;
  std::thread thread_;
};

}  // namespace platform
