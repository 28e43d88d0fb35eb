#pragma once
// Short sounds played by the system (a reminder's beep). Here they are recorded, not heard:
// playing one remembers its file and reports the end on the main run loop.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace platform {

using SystemSoundId = std::uint32_t;

class SystemSound {
 public:
  // 0 when the file does not exist.
  static SystemSoundId create(const std::filesystem::path& file);
  // Does nothing for an unknown id; `finished` runs on the main run loop.
  static void play(SystemSoundId id, std::function<void()> finished = {});
  static void dispose(SystemSoundId id);
  // The files played so far, in order.
  static std::vector<std::filesystem::path> played();
};

}  // namespace platform
