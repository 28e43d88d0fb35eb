#pragma once
// Where an audio queue's sound goes. A sink opens one output per queue; an output takes
// interleaved signed 16-bit samples and returns from play() once they have been played out,
// which is what paces the queue. The process has one shared sink, chosen at start.
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

struct PcmFormat {
  int sampleRate = 44100;
  int channels = 2;

  bool operator==(const PcmFormat&) const = default;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // The format play() takes; the queue converts to it.
  virtual PcmFormat format() const = 0;
  // Blocks until the samples have been played out; false when interrupt() cut it short.
  virtual bool play(std::span<const std::int16_t> interleaved) = 0;
  // From any thread: a running play() returns at once, and so does every later one until resume().
  virtual void interrupt() = 0;
  virtual void resume() = 0;
  // The queue has nothing more to play for now: the next sound starts when it comes, not
  // where the last one ended.
  virtual void ranDry() {}
};

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // An output for one queue. The sink may answer another format than the one asked for.
  virtual std::unique_ptr<AudioOutput> openOutput(PcmFormat wanted) = 0;
  // Whether what is played is heard on a sound device (not dropped, not written to a file).
  virtual bool reachesDevice() const { return false; }

  // The process's sink: a null sink unless the program or a test installs another.
  static std::shared_ptr<AudioSink> shared();
  static void setShared(std::shared_ptr<AudioSink> sink);
};

}  // namespace platform
