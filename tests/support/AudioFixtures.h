#pragma once
// Sound made at test time for the audio tests: MP3 packets of a tone encoded with libmp3lame,
// hand-made silent Layer III frames of exact sizes, and a reader of the WAV files that the WAV
// sink writes, with a frequency measure by zero crossings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <optional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "platform/foundation/RunLoop.h"
#include "tests/support/ClockSteps.h"

namespace audiotest {

using Bytes = std::vector<std::uint8_t>;

// One MP3 packet per frame: a sine tone at `amplitude` (of full scale 32767), CBR.
inline std::vector<Bytes> encodeToneMp3(double seconds, double frequency, int sampleRate = 44100, int channels = 1,
                                        std::int64_t bitRate = 64000, double amplitude = 12000) {
  std::vector<Bytes> packets;
  const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
  if (!codec) {
    ADD_FAILURE() << "libmp3lame encoder missing";
    return packets;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->sample_rate = sampleRate;
  av_channel_layout_default(&context->ch_layout, channels);
  context->sample_fmt = AV_SAMPLE_FMT_S16P;
  context->bit_rate = bitRate;
  if (avcodec_open2(context, codec, nullptr) < 0) {
    ADD_FAILURE() << "cannot open libmp3lame";
    avcodec_free_context(&context);
    return packets;
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  frame->nb_samples = context->frame_size;
  frame->format = context->sample_fmt;
  frame->sample_rate = sampleRate;
  av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
  av_frame_get_buffer(frame, 0);

  auto drain = [&] {
    while (avcodec_receive_packet(context, packet) == 0) {
      packets.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  };
  auto total = static_cast<std::int64_t>(seconds * sampleRate);
  for (std::int64_t at = 0; at < total; at += frame->nb_samples) {
    av_frame_make_writable(frame);
    for (int c = 0; c < channels; ++c) {
      auto* samples = reinterpret_cast<std::int16_t*>(frame->data[c]);
      for (int i = 0; i < frame->nb_samples; ++i) {
        double t = static_cast<double>(at + i) / sampleRate;
        samples[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * frequency * t));
      }
    }
    frame->pts = at;
    avcodec_send_frame(context, frame);
    drain();
  }
  avcodec_send_frame(context, nullptr);
  drain();
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return packets;
}

struct SilentFrame {
  int version = 3;       // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int bitrateIndex = 5;  // 64 kbit/s for MPEG-1; 0 is free format
  int rateIndex = 0;     // 44100 Hz for MPEG-1
  bool padding = false;
  bool mono = true;
  std::size_t freeFormatSize = 0;  // total size of a free-format frame
};

// A Layer III frame whose side information and data are all zero: it decodes to silence.
inline Bytes silentFrame(const SilentFrame& f = {}) {
  static const int bitratesMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int bitratesMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  std::size_t size = f.freeFormatSize;
  if (f.bitrateIndex != 0) {
    int kbps = (f.version == 3 ? bitratesMpeg1 : bitratesMpeg2)[f.bitrateIndex];
    int coefficient = f.version == 3 ? 144 : 72;
    size = static_cast<std::size_t>(coefficient * kbps * 1000 / rates[f.version][f.rateIndex]);
  }
  size += f.padding ? 1 : 0;
  Bytes frame(size, 0);
  frame[0] = 0xFF;
  frame[1] = static_cast<std::uint8_t>(0xE0 | f.version << 3 | 1 << 1 | 1);  // Layer III, no CRC
  frame[2] = static_cast<std::uint8_t>(f.bitrateIndex << 4 | f.rateIndex << 2 | (f.padding ? 2 : 0));
  frame[3] = f.mono ? 0xC0 : 0x00;
  return frame;
}

inline Bytes concatenate(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Wav {
  int sampleRate = 0;
  int channels = 0;
  std::uint32_t riffSize = 0;
  std::vector<std::int16_t> samples;  // interleaved

  double seconds() const { return channels ? static_cast<double>(samples.size()) / channels / sampleRate : 0; }
};

// Reads the 44-byte header that the WAV sink writes and the samples it announces (samples being
// appended after them are left out).
inline std::optional<Wav> readWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  Wav wav;
  wav.channels = bytes[22] | bytes[23] << 8;
  wav.sampleRate = static_cast<int>(u32(24));
  wav.riffSize = u32(4);
  std::uint32_t dataBytes = u32(40);
  if (44 + static_cast<std::size_t>(dataBytes) > bytes.size()) return std::nullopt;
  wav.samples.resize(dataBytes / 2);
  if (!wav.samples.empty()) std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
  return wav;
}

// The frequency of the first channel, from its upward crossings through a band around zero
// (so that the encoder's near-silence does not count); 0 when fewer than two cycles.
inline double measuredFrequency(const Wav& wav, std::int16_t band = 2000) {
  std::vector<std::size_t> crossings;
  bool below = false;
  auto frames = wav.samples.size() / static_cast<std::size_t>(wav.channels);
  for (std::size_t i = 0; i < frames; ++i) {
    std::int16_t s = wav.samples[i * static_cast<std::size_t>(wav.channels)];
    if (s < -band) below = true;
    if (s > band && below) {
      crossings.push_back(i);
      below = false;
    }
  }
  if (crossings.size() < 3) return 0;
  double span = static_cast<double>(crossings.back() - crossings.front()) / wav.sampleRate;
  return static_cast<double>(crossings.size() - 1) / span;
}

// Advances the manual clock in small steps until `done` holds, letting the audio threads play
// what falls due at each step and the main run loop deliver their reports.
inline bool playUntil(platform::ManualClock& clock, const std::function<bool()>& done, double limitSeconds = 5.0) {
  return testsupport::stepClockUntil(clock, done, 0.05, limitSeconds);
}

}  // namespace audiotest
