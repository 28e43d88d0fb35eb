/*
 * Keeps one session for the whole process and passes an interruption's end to its delegate, if
 * set.
 */
#include "platform/audio/AudioSession.h"

namespace platform {

AudioSession& AudioSession::shared() {
  static AudioSession session;
  return session;
}

void AudioSession::endInterruption(std::uint32_t flags) {
  if (delegate_) delegate_->endInterruptionWithFlags(flags);
}

}  // namespace platform
