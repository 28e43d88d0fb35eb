#pragma once
// The sink named on the command line: "null", "wav:FILE" or "pulse".
#include <memory>
#include <string>

#include "platform/audio/AudioSink.h"

namespace platform {

// True when `choice` names a sink (the file of "wav:" is not checked here).
bool isAudioSinkChoice(const std::string& choice);

// The sink for `choice`; nullptr with `error` when a WAV file cannot be written. "pulse" without
// a server gives the null sink and one log line.
std::shared_ptr<AudioSink> openAudioSink(const std::string& choice, std::string& error);

}  // namespace platform
