#include "platform/ui/PictureHandOver.h"

#include <SDL2/SDL_video.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/ui/DisplayThreads.h"

namespace platform {

// What the main thread and the hand-over thread share; guarded by mutex.
struct PictureHandOver::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::vector<SDL_Rect>> picture;  // handed to the thread, not yet shown
  bool showing = false;
  bool ending = false;
};

PictureHandOver::PictureHandOver(SDL_Window* window, std::function<bool()> quitting)
    : shared_(std::make_shared<Shared>()), quitting_(std::move(quitting)) {
  displayThreads::started();
  thread_ = std::thread([shared = shared_, window] {
    std::unique_lock lock(shared->mutex);
    while (true) {
      shared->changed.wait(lock, [&] { return shared->ending || shared->picture; });
      // A picture left waiting by a quit is not shown.
      if (shared->ending) break;
      std::vector<SDL_Rect> rects = std::move(*shared->picture);
      shared->picture.reset();
      shared->showing = true;
      lock.unlock();
      SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
      lock.lock();
      shared->showing = false;
      shared->changed.notify_all();
    }
    lock.unlock();
    displayThreads::ended();
  });
}

PictureHandOver::~PictureHandOver() {
  bool busy;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->ending = true;
    busy = shared_->showing;
    shared_->changed.notify_all();
  }
  // Only a quit leaves a hand-over under way (handOver waits for it otherwise): the display may
  // take seconds to answer, and the thread ends on its own once it has.
  if (busy) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool PictureHandOver::handOver(std::vector<SDL_Rect> rects) {
  std::unique_lock lock(shared_->mutex);
  shared_->picture = std::move(rects);
  shared_->changed.notify_all();
  // A quit is noted on a thread that does not know of this wait: it is looked for every 20 ms
  // while the display has yet to answer.
  constexpr auto kQuitLookedFor = std::chrono::milliseconds(20);
  while (!shared_->changed.wait_for(lock, kQuitLookedFor, [&] { return !shared_->picture && !shared_->showing; })) {
    if (quitting_()) return false;
  }
  return true;
}

}  // namespace platform
