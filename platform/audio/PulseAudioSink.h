#pragma once
// Sound to a PulseAudio server. The client library is opened at run time, so the program needs
// neither it nor a server unless this sink is chosen.
#include <memory>
#include <string>

#include "platform/audio/AudioSink.h"

namespace platform {

class PulseAudioSink : public AudioSink {
 public:
  // nullptr with `reason` set when the library cannot be loaded or no server answers.
  static std::shared_ptr<PulseAudioSink> connect(std::string& reason);
  ~PulseAudioSink() override;

  // When the server has gone away since, the output is paced by the clock like the null sink.
  std::unique_ptr<AudioOutput> openOutput(PcmFormat wanted) override;
  bool reachesDevice() const override { return true; }

  struct Library;

 private:
  explicit PulseAudioSink(std::shared_ptr<Library> library) : library_(std::move(library)) {}
  std::shared_ptr<Library> library_;
};

}  // namespace platform
