/*
 * Writes what its outputs play into one WAV file. Each WavOutput hands its samples to append() on
 * the shared sink, which writes the samples first, then counts them, then rewrites the header, so
 * that the header does not announce sound that is not there. writeHeader() and stopRecording()
 * expect `mutex_` to be held already. Outputs own the sink jointly, so the file stays open until
 * the last is gone.
 */
#include "platform/audio/WavFileSink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/audio/ClockPacedOutput.h"
#include "platform/foundation/Log.h"

namespace platform {

namespace {

// 12 bytes of RIFF and WAVE, 8 + 16 of "fmt ", and 8 to open "data".
constexpr std::uint32_t kHeaderBytes = 44;

void putLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

class WavOutput : public ClockPacedOutput {
 public:
  WavOutput(PcmFormat format, std::shared_ptr<WavFileSink> sink) : ClockPacedOutput(format), sink_(std::move(sink)) {}

 protected:
  void record(std::span<const std::int16_t> interleaved) override { sink_->append(interleaved); }

 private:
  std::shared_ptr<WavFileSink> sink_;
};

}  // namespace

std::shared_ptr<WavFileSink> WavFileSink::create(const std::filesystem::path& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  std::shared_ptr<WavFileSink> sink(new WavFileSink(file));
  std::lock_guard lock(sink->mutex_);
  // Written before any output exists, in the default format, so that a file nothing is played into
  // is still an empty WAV.
  if (!sink->writeHeader()) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return sink;
}

WavFileSink::~WavFileSink() { std::fclose(file_); }

std::unique_ptr<AudioOutput> WavFileSink::openOutput(PcmFormat wanted) {
  std::lock_guard lock(mutex_);
  if (!format_) {
    format_ = wanted;
    if (!failed_ && !writeHeader()) stopRecording(std::strerror(errno));
  }
  // Gets the file's format, which may differ from `wanted`; the caller has to go by the output's
  // format().
  return std::make_unique<WavOutput>(*format_, shared_from_this());
}

void WavFileSink::append(std::span<const std::int16_t> interleaved) {
  std::lock_guard lock(mutex_);
  std::size_t bytes = interleaved.size_bytes();
  // A RIFF file ends at 4 GB: what does not fit is not recorded.
  if (failed_ || bytes == 0 || bytes > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes - dataBytes_) return;
  // The seek is needed each time because writeHeader() leaves the position at byte 44. The flush
  // brings a buffered write's failure to light here.
  const bool written = std::fseek(file_, static_cast<long>(kHeaderBytes + dataBytes_), SEEK_SET) == 0 &&
                       std::fwrite(interleaved.data(), 1, bytes, file_) == bytes && std::fflush(file_) == 0;
  if (!written) {
    stopRecording(std::strerror(errno));
    return;
  }
  // Counted only after a successful flush, so on failure `dataBytes_` still marks the end of the
  // whole sound, where stopRecording() cuts.
  dataBytes_ += static_cast<std::uint32_t>(bytes);
  if (!writeHeader()) stopRecording(std::strerror(errno));
}

void WavFileSink::stopRecording(const char* why) {
  failed_ = true;
  logWarning(std::string("WAV file: a write failed (") + why + "); nothing more is recorded");
  // What a failed write left behind is cut off, so that the header tells the sound written whole.
  std::clearerr(file_);
  // If the file cannot be cut, its header stays as it was.
  if (::ftruncate(::fileno(file_), static_cast<off_t>(kHeaderBytes + dataBytes_)) != 0) return;
  writeHeader();
}

bool WavFileSink::writeHeader() {
  PcmFormat format = format_.value_or(PcmFormat{});
  auto channels = static_cast<std::uint32_t>(format.channels);
  auto rate = static_cast<std::uint32_t>(format.sampleRate);
  std::uint8_t header[kHeaderBytes];
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 1000 bytes of sound give 1036.
  putLittleEndian(header + 4, kHeaderBytes - 8 + dataBytes_, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  putLittleEndian(header + 16, 16, 4);
  putLittleEndian(header + 20, 1, 2);  // integer PCM
  putLittleEndian(header + 22, channels, 2);
  putLittleEndian(header + 24, rate, 4);
  // Bytes a second, then bytes a frame: 44100 Hz stereo gives 176400 and 4.
  putLittleEndian(header + 28, rate * channels * 2, 4);
  putLittleEndian(header + 32, channels * 2, 2);
  putLittleEndian(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  putLittleEndian(header + 40, dataBytes_, 4);
  return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, kHeaderBytes, file_) == kHeaderBytes &&
         std::fflush(file_) == 0;
}

}  // namespace platform
