/*
 * Turns MP3 packets or 16-bit PCM into interleaved 16-bit samples at the output's rate and channel
 * count, appended to the caller's vector. decode() hands PCM straight to convert() and each MP3
 * packet to decodePacket(), which passes on what the codec returns. An MP3 packet that yields no
 * samples becomes silence, so that its time still passes. The codec and the resampler carry state
 * between calls, so packets must come in stream order, and reset() belongs before an unrelated
 * stream.
 */
#include "platform/audio/PacketDecoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace platform {

std::unique_ptr<PacketDecoder> PacketDecoder::create(const AudioStreamBasicDescription& format, PcmFormat output) {
  if (format.sampleRate < 1 || format.channelsPerFrame < 1 || format.channelsPerFrame > 8) return nullptr;
  if (output.sampleRate < 1 || output.channels < 1 || output.channels > 8) return nullptr;
  std::unique_ptr<PacketDecoder> decoder(new PacketDecoder(format, output));
  if (!decoder->open()) return nullptr;
  return decoder;
}

bool PacketDecoder::open() {
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) return false;
  // PCM needs no codec, which is why reset() tests codec_ before flushing it.
  if (format_.formatId == AudioFormatId::LinearPcm) return true;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
  if (!codec) return false;
  codec_ = avcodec_alloc_context3(codec);
  if (!codec_) return false;
  codec_->sample_rate = static_cast<int>(format_.sampleRate);
  av_channel_layout_default(&codec_->ch_layout, static_cast<int>(format_.channelsPerFrame));
  return avcodec_open2(codec_, codec, nullptr) == 0;
}

PacketDecoder::~PacketDecoder() {
  avcodec_free_context(&codec_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  swr_free(&resampler_);
}

void PacketDecoder::reset() {
  if (codec_) avcodec_flush_buffers(codec_);
  // The resampler may hold samples of the old stream.
  swr_free(&resampler_);
  resamplerInput_[0] = resamplerInput_[1] = resamplerInput_[2] = -1;
}

void PacketDecoder::decode(std::span<const std::uint8_t> bytes, std::span<const AudioStreamPacketDescription> packets,
                           std::vector<std::int16_t>& out) {
  if (format_.formatId == AudioFormatId::LinearPcm) {
    auto channels = static_cast<int>(format_.channelsPerFrame);
    // Samples take two bytes: 10 stereo bytes give 10 / 4 = 2 frames, and the last 2 bytes are
    // ignored.
    int frames = static_cast<int>(bytes.size() / (2 * static_cast<std::size_t>(channels)));
    const std::uint8_t* planes[1] = {bytes.data()};
    convert(planes, frames, AV_SAMPLE_FMT_S16, channels, static_cast<int>(format_.sampleRate), out);
    return;
  }
  for (const auto& description : packets) {
    // A description that points outside the bytes is damaged input: its time passes silently.
    if (description.startOffset < 0 ||
        static_cast<std::uint64_t>(description.startOffset) + description.dataByteSize > bytes.size()) {
      appendSilence(format_.framesPerPacket, out);
      continue;
    }
    auto frames = description.variableFramesInPacket ? description.variableFramesInPacket : format_.framesPerPacket;
    decodePacket(bytes.subspan(static_cast<std::size_t>(description.startOffset), description.dataByteSize), frames,
                 out);
  }
}

void PacketDecoder::decodePacket(std::span<const std::uint8_t> packet, std::uint32_t frames,
                                 std::vector<std::int16_t>& out) {
  std::size_t before = out.size();
  if (av_new_packet(packet_, static_cast<int>(packet.size())) == 0) {
    // FFmpeg may read past the end of its input, so the bytes go into a packet that
    // av_new_packet() allocated with the padding this needs.
    std::memcpy(packet_->data, packet.data(), packet.size());
    if (avcodec_send_packet(codec_, packet_) == 0) {
      while (avcodec_receive_frame(codec_, frame_) == 0) {
        convert(frame_->extended_data, frame_->nb_samples, frame_->format, frame_->ch_layout.nb_channels,
                frame_->sample_rate, out);
        av_frame_unref(frame_);
      }
    }
    av_packet_unref(packet_);
  }
  // Covers a failed allocation, a packet the codec refused and one that gave no samples: the sound
  // after it keeps its place in time.
  if (out.size() == before) appendSilence(frames, out);
}

void PacketDecoder::convert(const std::uint8_t* const* planes, int frames, int inputFormat, int inputChannels,
                            int inputRate, std::vector<std::int16_t>& out) {
  if (frames <= 0) return;
  bool sameShape =
      inputFormat == AV_SAMPLE_FMT_S16 && inputChannels == output_.channels && inputRate == output_.sampleRate;
  // Once a resampler exists, matching input goes through it too, until it is freed by reset() or a
  // failed setup.
  if (sameShape && !resampler_) {
    auto samples = reinterpret_cast<const std::int16_t*>(planes[0]);
    out.insert(out.end(), samples, samples + static_cast<std::ptrdiff_t>(frames) * inputChannels);
    return;
  }
  if (!resampler_ || resamplerInput_[0] != inputFormat || resamplerInput_[1] != inputChannels ||
      resamplerInput_[2] != inputRate) {
    swr_free(&resampler_);
    AVChannelLayout in, outLayout;
    av_channel_layout_default(&in, inputChannels);
    av_channel_layout_default(&outLayout, output_.channels);
    if (swr_alloc_set_opts2(&resampler_, &outLayout, AV_SAMPLE_FMT_S16, output_.sampleRate, &in,
                            static_cast<AVSampleFormat>(inputFormat), inputRate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
      // Leaving it null makes the next call try again; for an MP3 packet, decodePacket() fills the
      // gap with silence.
      swr_free(&resampler_);
      return;
    }
    resamplerInput_[0] = inputFormat;
    resamplerInput_[1] = inputChannels;
    resamplerInput_[2] = inputRate;
  }
  // This is an upper bound that counts samples the resampler still holds. `out` grows to it first,
  // then shrinks to what was produced; a negative result restores the old size.
  int capacity = swr_get_out_samples(resampler_, frames);
  if (capacity <= 0) return;
  std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(capacity) * static_cast<std::size_t>(output_.channels));
  auto* target = reinterpret_cast<std::uint8_t*>(out.data() + at);
  int produced = swr_convert(resampler_, &target, capacity, const_cast<const std::uint8_t**>(planes), frames);
  out.resize(at + static_cast<std::size_t>(std::max(produced, 0)) * static_cast<std::size_t>(output_.channels));
}

void PacketDecoder::appendSilence(std::uint32_t inputFrames, std::vector<std::int16_t>& out) {
  // Rounded down: 1152 frames at 44100 Hz become 1152 * 48000 / 44100 = 1253 frames at 48000 Hz,
  // or 2506 zero samples in stereo.
  auto frames = static_cast<std::size_t>(static_cast<double>(inputFrames) * output_.sampleRate / format_.sampleRate);
  out.resize(out.size() + frames * static_cast<std::size_t>(output_.channels), 0);
}

}  // namespace platform
