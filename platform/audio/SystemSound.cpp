/*
 * Keeps a process-wide table of sound files by id and plays each through a queue of its own.
 * play() finds the file and records it under the lock, then reads it and starts the queue without
 * the lock. When the buffer comes back, the queue's callback reports the end and posts the queue's
 * removal to the main run loop.
 */
#include "platform/audio/SystemSound.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "platform/audio/AudioQueue.h"
#include "platform/audio/PcmWave.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
// `mutex` guards the ids, the paths and the record of plays; the last two fields are used without
// it.
struct Registry {
  std::mutex mutex;
  SystemSoundId lastId = 0;
  std::map<SystemSoundId, std::filesystem::path> sounds;
  std::vector<std::filesystem::path> played;
  // The sounds being played, each with the queue that plays it; used on the main thread only.
  std::uint64_t lastPlay = 0;
  std::map<std::uint64_t, std::unique_ptr<AudioQueue>> playing;
};
Registry& registry() {
  static Registry instance;
  return instance;
}

// Plays the wave through a queue of its own, kept until its one buffer comes back.
bool playThroughSink(const PcmWave& wave, std::function<void()> finished) {
  auto& r = registry();
  std::uint64_t play = ++r.lastPlay;
  // The callback is made before the queue exists, so it captures the play's number and finds the
  // queue by it later.
  auto queue = AudioQueue::newOutput(
      wave.format,
      [play, finished = std::move(finished)](AudioQueueBuffer*) {
        if (finished) finished();
        // The queue is let go once its callback has returned.
        RunLoop::main().performOnMainThread([play] { registry().playing.erase(play); });
      },
      &RunLoop::main());
  if (!queue) return false;
  auto bytes = static_cast<std::uint32_t>(wave.samples.size());
  AudioQueueBuffer* buffer = queue->allocateBuffer(bytes);
  std::memcpy(buffer->audioData.data(), wave.samples.data(), bytes);
  buffer->audioDataByteSize = bytes;
  if (!queue->enqueueBuffer(buffer)) return false;
  queue->start();
  r.playing[play] = std::move(queue);
  return true;
}
}  // namespace

SystemSoundId SystemSound::create(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return 0;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Ids start at 1, which leaves 0 free to mean failure, and are not reused after dispose().
  r.sounds[++r.lastId] = file;
  return r.lastId;
}

void SystemSound::play(SystemSoundId id, std::function<void()> finished) {
  auto& r = registry();
  std::filesystem::path file;
  {
    std::lock_guard lock(r.mutex);
    auto found = r.sounds.find(id);
    if (found == r.sounds.end()) return;
    file = found->second;
    r.played.push_back(file);
  }
  auto wave = readPcmWave(file);
  // `finished` is passed as a copy, so it is still here to be reported below when playing could
  // not start.
  if (wave && !wave->samples.empty() && playThroughSink(*wave, finished)) return;
  if (!wave) logWarning("system sound: " + file.string() + " holds no 16-bit PCM sound");
  if (finished) RunLoop::main().performOnMainThread(std::move(finished));
}

void SystemSound::dispose(SystemSoundId id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // A sound already playing goes on: its queue's buffer holds a copy of the samples.
  r.sounds.erase(id);
}

std::vector<std::filesystem::path> SystemSound::played() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.played;
}

}  // namespace platform
