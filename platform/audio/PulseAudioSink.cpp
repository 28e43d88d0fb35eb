/*
 * Plays through blocking pa_simple streams whose functions are looked up at run time. connect()
 * loads the library and opens a trial stream to learn whether a server answers; openOutput() then
 * opens one stream for each output. The sink and its outputs share ownership of the library, so
 * its code stays loaded until the last of them is gone. play() and interrupt() meet only in an
 * atomic flag.
 */
#include "platform/audio/PulseAudioSink.h"

#include <dlfcn.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>

#include "platform/audio/ClockPacedOutput.h"
#include "platform/foundation/Log.h"

namespace platform {

// The pointers take their types from the PulseAudio headers, so calls are checked against the
// declared signatures though nothing is linked. They are valid only while `handle` is open.
struct PulseAudioSink::Library {
  void* handle = nullptr;
  decltype(&pa_simple_new) simpleNew = nullptr;
  decltype(&pa_simple_write) simpleWrite = nullptr;
  decltype(&pa_simple_flush) simpleFlush = nullptr;
  decltype(&pa_simple_free) simpleFree = nullptr;
  decltype(&pa_strerror) strError = nullptr;

  ~Library() {
    if (handle) dlclose(handle);
  }

  bool load(std::string& reason) {
    handle = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      reason = std::string("PulseAudio client library not available: ") + dlerror();
      return false;
    }
    simpleNew = reinterpret_cast<decltype(simpleNew)>(dlsym(handle, "pa_simple_new"));
    simpleWrite = reinterpret_cast<decltype(simpleWrite)>(dlsym(handle, "pa_simple_write"));
    simpleFlush = reinterpret_cast<decltype(simpleFlush)>(dlsym(handle, "pa_simple_flush"));
    simpleFree = reinterpret_cast<decltype(simpleFree)>(dlsym(handle, "pa_simple_free"));
    strError = reinterpret_cast<decltype(strError)>(dlsym(handle, "pa_strerror"));
    // On failure the handle stays set, and the destructor closes it.
    if (!simpleNew || !simpleWrite || !simpleFlush || !simpleFree || !strError) {
      reason = "PulseAudio client library lacks the simple playback calls";
      return false;
    }
    return true;
  }

  // A playback stream, or nullptr with `reason`.
  pa_simple* open(PcmFormat format, std::string& reason) const {
    pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(format.sampleRate),
                                static_cast<std::uint8_t>(format.channels)};
    // About 0.1 s held by the server, so that play() returns close to when the sound is heard.
    auto bytesPerSecond = static_cast<std::uint32_t>(format.sampleRate * format.channels * 2);
    // Only the target length (second field) is chosen; -1 leaves the others to the server. At
    // 44100 Hz stereo, 176400 bytes a second give a target of 17640.
    pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), bytesPerSecond / 10, static_cast<std::uint32_t>(-1),
                              static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1)};
    int error = 0;
    pa_simple* stream = simpleNew(nullptr, "tandor", PA_STREAM_PLAYBACK, nullptr, "playback", &sampleFormat, nullptr,
                                  &attributes, &error);
    if (!stream) reason = std::string("PulseAudio server not available: ") + strError(error);
    return stream;
  }
};

namespace {

class PulseOutput : public AudioOutput {
 public:
  PulseOutput(std::shared_ptr<PulseAudioSink::Library> library, pa_simple* stream, PcmFormat format)
      : library_(std::move(library)), stream_(stream), format_(format) {}
  // The body runs before the members are destroyed, so the library is still loaded when the stream
  // is freed.
  ~PulseOutput() override { library_->simpleFree(stream_); }

  PcmFormat format() const override { return format_; }

  bool play(std::span<const std::int16_t> interleaved) override {
    // Written in pieces of about 20 ms, so that an interruption is noticed soon.
    const std::size_t piece = static_cast<std::size_t>(format_.sampleRate / 50 * format_.channels);
    for (std::size_t at = 0; at < interleaved.size(); at += piece) {
      if (interrupted_) {
        int error = 0;
        // Throws away what the server still holds; otherwise that sound would play on after the
        // interruption.
        library_->simpleFlush(stream_, &error);
        return false;
      }
      auto part = interleaved.subspan(at, std::min(piece, interleaved.size() - at));
      int error = 0;
      if (library_->simpleWrite(stream_, part.data(), part.size_bytes(), &error) < 0) return false;
    }
    return !interrupted_;
  }

  // The flag stays set until resume(), so a play() begun in between writes nothing and answers
  // false.
  void interrupt() override { interrupted_ = true; }
  void resume() override { interrupted_ = false; }

 private:
  std::shared_ptr<PulseAudioSink::Library> library_;
  pa_simple* stream_;
  PcmFormat format_;
  std::atomic<bool> interrupted_ = false;
};

}  // namespace

std::shared_ptr<PulseAudioSink> PulseAudioSink::connect(std::string& reason) {
  auto library = std::make_shared<Library>();
  if (!library->load(reason)) return nullptr;
  // A trial in the default format, freed at once: it shows that a server answers now, and
  // openOutput() still handles one that has gone later.
  pa_simple* probe = library->open(PcmFormat{}, reason);
  if (!probe) return nullptr;
  library->simpleFree(probe);
  return std::shared_ptr<PulseAudioSink>(new PulseAudioSink(std::move(library)));
}

PulseAudioSink::~PulseAudioSink() = default;

std::unique_ptr<AudioOutput> PulseAudioSink::openOutput(PcmFormat wanted) {
  std::string reason;
  pa_simple* stream = library_->open(wanted, reason);
  if (!stream) {
    logWarning(reason + "; this output plays silently");
    return std::make_unique<ClockPacedOutput>(wanted);
  }
  return std::make_unique<PulseOutput>(library_, stream, wanted);
}

}  // namespace platform
