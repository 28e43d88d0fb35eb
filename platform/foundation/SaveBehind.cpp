#include "platform/foundation/SaveBehind.h"

#include <chrono>
#include <optional>

#include "platform/foundation/Files.h"

namespace platform {

struct SaveBehind::State {
  std::mutex mutex;
  std::condition_variable stopped;
  std::optional<std::pair<std::filesystem::path, Contents>> waiting;
  bool scheduled = false;
  bool stopping = false;
  // Held while a save is made and written, so that the newest is written last.
  std::mutex writing;

  bool write() {
    std::lock_guard writeLock(writing);
    std::optional<std::pair<std::filesystem::path, Contents>> next;
    {
      std::lock_guard lock(mutex);
      scheduled = false;
      next.swap(waiting);
    }
    if (!next) return true;
    return writeFileAtomically(next->first, next->second());
  }
};

SaveBehind::SaveBehind() : state_(std::make_shared<State>()) {}

SaveBehind::~SaveBehind() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stopped.notify_all();
  flush();
}

void SaveBehind::save(std::filesystem::path file, Contents contents) {
  {
    std::lock_guard lock(state_->mutex);
    state_->waiting.emplace(std::move(file), std::move(contents));
    if (state_->scheduled) return;
    state_->scheduled = true;
  }
  worker_.async([state = state_] {
    {
      // The saves asked for meanwhile are written with this one; a stop writes at once.
      std::unique_lock lock(state->mutex);
      state->stopped.wait_for(lock, std::chrono::duration<double>(kDelaySeconds), [&] { return state->stopping; });
    }
    state->write();
  });
}

bool SaveBehind::flush() { return state_->write(); }

}  // namespace platform
