#include "platform/audio/AudioSink.h"

#include <mutex>

#include "platform/audio/NullAudioSink.h"

namespace platform {

namespace {
std::mutex sharedMutex;
// Never destroyed: a player's run that ends on a thread of its own as the program exits may
// still open or release its sound, after the statics made after this one have gone.
std::shared_ptr<AudioSink>& sharedSink() {
  static auto* sink = new std::shared_ptr<AudioSink>(std::make_shared<NullAudioSink>());
  return *sink;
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
