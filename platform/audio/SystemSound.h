#pragma once
// Short sounds played by the system (a reminder's beep): a 16-bit PCM WAV file played once
// through the process's audio sink (the one `--audio` names). Each play is also recorded, so
// that tests can see what was played; the end is reported on the main run loop, at once for a
// file that holds no such sound.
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
  // Does nothing for an unknown id; `finished` runs on the main run loop once the sound has
  // been played out.
  static void play(SystemSoundId id, std::function<void()> finished = {});
  static void dispose(SystemSoundId id);
  // The files played so far, in order.
  static std::vector<std::filesystem::path> played();
};

}  // namespace platform
