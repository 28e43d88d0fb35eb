/*
 * Loads a video and a sound file into memory through libavformat and appends their packets to a
 * session opening. readPackets() runs once for each file, and a failure sets the error and returns
 * before a script is begun.
 */
#include "tests/peers/RecordedStream.h"

#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "tests/peers/DemoStream.h"

namespace peers {
namespace {

// The frame rate matters for the video only; the sound's is read but not used.
struct Packets {
  std::vector<std::string> payloads;
  double frameRate = 0;
};

// Every packet of the file's one stream, as its demuxer cuts them (access units of an H.264 byte
// stream, frames of an MP3 file).
std::optional<Packets> readPackets(const std::filesystem::path& file, const char* format, std::string& error) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, file.c_str(), av_find_input_format(format), nullptr) < 0) {
    error = "cannot read " + file.string() + " as " + format;
    return std::nullopt;
  }
  // Ownership starts only after a successful open, since avformat_open_input frees the context
  // itself when it fails.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(
      opened, [](AVFormatContext* context) { avformat_close_input(&context); });
  if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams != 1) {
    error = file.string() + " holds no single stream";
    return std::nullopt;
  }
  Packets packets;
  packets.frameRate = av_q2d(input->streams[0]->avg_frame_rate);
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  // A read error ends the loop just as the end of the file does, keeping the packets read so far.
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    packets.payloads.emplace_back(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
    // The packet is reused for each read, so its data is copied out before this releases it.
    av_packet_unref(packet.get());
  }
  if (packets.payloads.empty()) {
    error = file.string() + " holds nothing";
    return std::nullopt;
  }
  return packets;
}

}  // namespace

std::optional<ServerScript> recordedStream(const Recording& recording, std::string& error) {
  const auto video = readPackets(recording.video, "h264", error);
  if (!video) return std::nullopt;
  const auto sound = readPackets(recording.sound, "mp3", error);
  if (!sound) return std::nullopt;
  // Written as a negation so that it also catches NaN, which av_q2d gives for a rate of 0/0.
  if (!(video->frameRate > 0)) {
    error = recording.video.string() + " states no frame rate";
    return std::nullopt;
  }
  ServerScript script = sessionOpening();
  appendStream(script, video->payloads, sound->payloads, video->frameRate);
  return script;
}

}  // namespace peers
