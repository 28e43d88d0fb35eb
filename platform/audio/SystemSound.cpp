#include "platform/audio/SystemSound.h"

#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
struct Registry {
  std::mutex mutex;
  SystemSoundId lastId = 0;
  std::map<SystemSoundId, std::filesystem::path> sounds;
  std::vector<std::filesystem::path> played;
};
Registry& registry() {
  static Registry instance;
  return instance;
}
}  // namespace

SystemSoundId SystemSound::create(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return 0;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.sounds[++r.lastId] = file;
  return r.lastId;
}

void SystemSound::play(SystemSoundId id, std::function<void()> finished) {
  auto& r = registry();
  {
    std::lock_guard lock(r.mutex);
    auto found = r.sounds.find(id);
    if (found == r.sounds.end()) return;
    r.played.push_back(found->second);
  }
  if (finished) RunLoop::main().performOnMainThread(std::move(finished));
}

void SystemSound::dispose(SystemSoundId id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.sounds.erase(id);
}

std::vector<std::filesystem::path> SystemSound::played() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.played;
}

}  // namespace platform
