#pragma once
// One audio-queue buffer on its way through the free-buffer queue. The buffer's user data holds
// the time, in seconds, at which the sound in it ends (kEndStamp marks the end buffer).
#include <bit>
#include <cstdint>

#include "platform/audio/AudioQueue.h"

namespace tandor {

struct MovieAudioBuffer {
  static constexpr double kEndStamp = -1;
  platform::AudioQueueBuffer* buffer = nullptr;  // owned by the audio queue

  static double stampOf(const platform::AudioQueueBuffer& b) { return std::bit_cast<double>(b.userData); }
  static void setStamp(platform::AudioQueueBuffer& b, double seconds) { b.userData = std::bit_cast<std::uint64_t>(seconds); }
};

}  // namespace tandor
