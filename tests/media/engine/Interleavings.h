#pragma once
// Movies whose pictures and sound lie in the file in the ways that hold a player up: sound that
// starts after the pictures, all the pictures before the sound in the file or all the sound
// before them, or one of the two missing. The pictures count: picture n (10 a second, from 0)
// has the grey level 16 + 5n, so that the picture shown tells its own time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace mediatest {

enum class FileOrder { AsMuxed, PicturesFirst, SoundFirst };

struct Interleaving {
  const char* name;
  double pictureSeconds;  // 0: no pictures
  double soundFrom;       // when the sound starts, in the movie's time
  double soundSeconds;    // 0: no sound
  FileOrder order;
};

inline const std::vector<Interleaving> kInterleavings = {
    {"sound 0.5 s late", 2.0, 0.5, 1.5, FileOrder::AsMuxed},
    {"sound 3 s late", 3.6, 3.0, 0.6, FileOrder::AsMuxed},
    {"all pictures first in the file", 2.0, 0, 2.0, FileOrder::PicturesFirst},
    {"all sound first in the file", 2.0, 0, 2.0, FileOrder::SoundFirst},
    {"no sound", 1.0, 0, 0, FileOrder::AsMuxed},
    {"no pictures", 0, 0, 1.0, FileOrder::AsMuxed},
};

inline constexpr double kPicturesPerSecond = 10;

// The number of the counting picture whose middle pixel has this grey (RGB) value.
inline int pictureNumberOfGrey(int grey) { return static_cast<int>(std::lround((grey * 219.0 / 255) / 5)); }

namespace detail {

inline bool run(const std::string& command) {
  const bool ok = std::system(command.c_str()) == 0;
  EXPECT_TRUE(ok) << command;
  return ok;
}

// Writes `input`'s packets into `output` (the container its name says), all of one kind first.
inline bool rewriteInOrder(const std::filesystem::path& input, const std::filesystem::path& output, FileOrder order) {
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, input.c_str(), nullptr, nullptr) < 0) return false;
  AVFormatContext* out = nullptr;
  bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
            avformat_alloc_output_context2(&out, nullptr, nullptr, output.c_str()) >= 0;
  for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
    AVStream* stream = avformat_new_stream(out, nullptr);
    ok = stream && avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) >= 0;
    if (ok) stream->time_base = in->streams[i]->time_base, stream->codecpar->codec_tag = 0;
  }
  ok = ok && avio_open(&out->pb, output.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
  std::vector<AVPacket*> first, second;
  AVPacket* packet = av_packet_alloc();
  while (ok && av_read_frame(in, packet) >= 0) {
    const bool isPicture = in->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    (isPicture == (order == FileOrder::PicturesFirst) ? first : second).push_back(av_packet_clone(packet));
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  for (auto* list : {&first, &second}) {
    for (AVPacket* p : *list) {
      av_packet_rescale_ts(p, in->streams[p->stream_index]->time_base, out->streams[p->stream_index]->time_base);
      ok = ok && av_write_frame(out, p) >= 0;
      av_packet_free(&p);
    }
  }
  ok = ok && av_write_trailer(out) >= 0;
  if (out) avio_closep(&out->pb);
  avformat_free_context(out);
  avformat_close_input(&in);
  return ok;
}

}  // namespace detail

// Makes the movie of `c` at `path` (".mp4" or ".mkv"): 64x48 H.264 pictures without
// bidirectional ones, and lossless sound (whose times are exact, with no encoder delay).
inline bool makeInterleaving(const Interleaving& c, const std::filesystem::path& path) {
  std::string inputs, maps;
  int input = 0;
  if (c.pictureSeconds > 0) {
    inputs += " -f lavfi -i 'color=c=black:s=64x48:r=10:d=" + std::to_string(c.pictureSeconds) +
              ",format=yuv420p,geq=lum=16+N*5:cb=128:cr=128'";
    maps += " -map " + std::to_string(input++) + ":v -c:v libx264 -bf 0 -g 10";
  }
  if (c.soundSeconds > 0) {
    inputs += " -itsoffset " + std::to_string(c.soundFrom) +
              " -f lavfi -i 'sine=frequency=440:sample_rate=48000:duration=" + std::to_string(c.soundSeconds) + "'";
    maps += " -map " + std::to_string(input++) + ":a -c:a alac -ac 2";
  }
  const std::filesystem::path made =
      c.order == FileOrder::AsMuxed ? path : path.parent_path() / ("muxed-" + path.filename().string());
  if (!detail::run("ffmpeg -nostdin -hide_banner -loglevel error -y" + inputs + maps + " '" + made.string() + "'")) {
    return false;
  }
  if (c.order == FileOrder::AsMuxed) return true;
  const bool ok = detail::rewriteInOrder(made, path, c.order);
  EXPECT_TRUE(ok) << "rewriting " << path;
  return ok;
}

}  // namespace mediatest
