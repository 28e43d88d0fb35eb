#pragma once
// The default sink: sound is consumed at real speed by platform::Clock and heard by no one.
#include "platform/audio/AudioSink.h"

namespace platform {

class NullAudioSink : public AudioSink {
 public:
  std::unique_ptr<AudioOutput> openOutput(PcmFormat wanted) override;
};

}  // namespace platform
