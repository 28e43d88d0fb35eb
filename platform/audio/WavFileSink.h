#pragma once
// A sink that paces like the null sink and writes everything played to a WAV file (16-bit PCM).
// The file takes the format of the first output opened; later outputs are converted to it. Its
// header is brought up to date after every piece, so the file is a valid WAV at any moment.
// Every write is checked: when one fails (a full disk), the sink logs it once, cuts the file
// back to the sound written whole and records nothing more.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/audio/AudioSink.h"

namespace platform {

class WavFileSink : public AudioSink, public std::enable_shared_from_this<WavFileSink> {
 public:
  // Creates (or empties) the file; nullptr with `error` set when it cannot be written.
  static std::shared_ptr<WavFileSink> create(const std::filesystem::path& path, std::string& error);
  ~WavFileSink() override;

  std::unique_ptr<AudioOutput> openOutput(PcmFormat wanted) override;

  // Called by its outputs: appends samples in the file's format.
  void append(std::span<const std::int16_t> interleaved);

 private:
  explicit WavFileSink(std::FILE* file) : file_(file) {}
  // Answers false when the header could not be written.
  bool writeHeader();
  void stopRecording(const char* why);

  std::mutex mutex_;
  std::FILE* file_;
  std::optional<PcmFormat> format_;
  std::uint32_t dataBytes_ = 0;
  bool failed_ = false;
};

}  // namespace platform
