#pragma once
// Turns the contents of one queue buffer into interleaved 16-bit samples in the output's
// format: MP3 packets through FFmpeg's decoder, PCM as it is; both converted by libswresample
// when the output's rate or channel count differ. A packet that does not decode becomes silence
// of its length, so that timing holds across damaged input.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioSink.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace platform {

class PacketDecoder {
 public:
  // nullptr when the format cannot be decoded.
  static std::unique_ptr<PacketDecoder> create(const AudioStreamBasicDescription& format, PcmFormat output);
  ~PacketDecoder();
  PacketDecoder(const PacketDecoder&) = delete;
  PacketDecoder& operator=(const PacketDecoder&) = delete;

  // Appends the sound of `bytes` to `out`. MP3 needs the packets' descriptions; for PCM they
  // are ignored.
  void decode(std::span<const std::uint8_t> bytes, std::span<const AudioStreamPacketDescription> packets,
              std::vector<std::int16_t>& out);
  // Forgets all state: the next packet begins a new stream (after a stop).
  void reset();

 private:
  PacketDecoder(const AudioStreamBasicDescription& format, PcmFormat output) : format_(format), output_(output) {}
  bool open();
  void decodePacket(std::span<const std::uint8_t> packet, std::uint32_t frames, std::vector<std::int16_t>& out);
  void convert(const std::uint8_t* const* planes, int frames, int inputFormat, int inputChannels, int inputRate,
               std::vector<std::int16_t>& out);
  void appendSilence(std::uint32_t inputFrames, std::vector<std::int16_t>& out);

  AudioStreamBasicDescription format_;
  PcmFormat output_;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resamplerInput_[3] = {-1, -1, -1};  // sample format, channels, rate it was made for
};

}  // namespace platform
