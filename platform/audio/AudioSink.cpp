#include "platform/audio/AudioSink.h"

#include <mutex>

#include "platform/audio/NullAudioSink.h"

namespace platform {

namespace {
std::mutex sharedMutex;
std::shared_ptr<AudioSink>& sharedSink() {
  static std::shared_ptr<AudioSink> sink = std::make_shared<NullAudioSink>();
  return sink;
}
}  // namespace

std::shared_ptr<AudioSink> AudioSink::shared() {
  std::lock_guard lock(sharedMutex);
  return sharedSink();
}

void AudioSink::setShared(std::shared_ptr<AudioSink> sink) {
  std::lock_guard lock(sharedMutex);
  sharedSink() = sink ? std::move(sink) : std::make_shared<NullAudioSink>();
}

}  // namespace platform
