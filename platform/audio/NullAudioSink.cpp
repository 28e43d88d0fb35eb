/*
 * Answers each request with a clock-paced output in exactly the wanted format.
 */
#include "platform/audio/NullAudioSink.h"

#include "platform/audio/ClockPacedOutput.h"

namespace platform {

std::unique_ptr<AudioOutput> NullAudioSink::openOutput(PcmFormat wanted) {
  return std::make_unique<ClockPacedOutput>(wanted);
}

}  // namespace platform
