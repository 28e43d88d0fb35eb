#pragma once
// The process's audio session: the category and activation that the program asks for, kept so
// that they can be read back; they change nothing on Linux. No other program interrupts the
// sound here; endInterruption() tells the delegate as the platform would after a call ends.
#include <cstdint>

namespace platform {

enum class AudioSessionCategory { SoloAmbient, Playback };

class AudioSessionDelegate {
 public:
  virtual ~AudioSessionDelegate() = default;
  virtual void endInterruptionWithFlags(std::uint32_t /*flags*/) {}
};

class AudioSession {
 public:
  static AudioSession& shared();

  void setCategory(AudioSessionCategory category) { category_ = category; }
  AudioSessionCategory category() const { return category_; }
  void setActive(bool active) { active_ = active; }
  bool isActive() const { return active_; }
  // Not owned; the delegate clears itself before it goes away.
  void setDelegate(AudioSessionDelegate* delegate) { delegate_ = delegate; }

  void endInterruption(std::uint32_t flags);

 private:
  AudioSessionCategory category_ = AudioSessionCategory::SoloAmbient;
  bool active_ = false;
  AudioSessionDelegate* delegate_ = nullptr;
};

}  // namespace platform
