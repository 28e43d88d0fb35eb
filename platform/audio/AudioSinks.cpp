/*
 * Maps a text choice to a newly made sink. The check and the opener test the same three forms, so
 * a new kind has to be added to both.
 */
#include "platform/audio/AudioSinks.h"

#include "platform/audio/NullAudioSink.h"
#include "platform/audio/PulseAudioSink.h"
#include "platform/audio/WavFileSink.h"
#include "platform/foundation/Log.h"

namespace platform {

namespace {
constexpr std::string_view kWavPrefix = "wav:";
}

bool isAudioSinkChoice(const std::string& choice) {
  return choice == "null" || choice == "pulse" || (choice.starts_with(kWavPrefix) && choice.size() > kWavPrefix.size());
}

std::shared_ptr<AudioSink> openAudioSink(const std::string& choice, std::string& error) {
  if (choice == "pulse") {
    std::string reason;
    // The reason is logged, not put in `error`, because the caller still gets a sink.
    if (auto sink = PulseAudioSink::connect(reason)) return sink;
    logWarning(reason + "; sound goes to the null sink");
    return std::make_shared<NullAudioSink>();
  }
  // "wav:out.wav" passes on "out.wav"; a bare "wav:" falls through to the error below.
  if (choice.starts_with(kWavPrefix) && choice.size() > kWavPrefix.size()) {
    return WavFileSink::create(choice.substr(kWavPrefix.size()), error);
  }
  if (choice == "null") return std::make_shared<NullAudioSink>();
  error = "unknown audio output " + choice;
  return nullptr;
}

}  // namespace platform
