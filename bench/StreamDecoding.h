#pragma once
// Decoding a whole stream the library's own way, through the session's "internal" input: the
// decoding floor of the benchmarks, and their source of pictures.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "platform/ui/Device.h"
#include "session/decoding/BlockQueueReader.h"
#include "session/decoding/InternalStreamRegistry.h"
#include "session/decoding/VideoInput.h"
#include "tests/session/fixture/VideoFixture.h"

namespace benchfigures {

// The stream in blocks of at most 64 KiB, then its end.
class BlockStream : public tandor::BlockQueueReader {
 public:
  explicit BlockStream(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += 65535) {
      enqueue(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 65535)));
    }
    enqueue({});
  }
};

// An H.264 byte stream of a moving diagonal pattern, so that every picture differs from the one
// before in every pixel.
inline std::vector<std::uint8_t> movingPatternStream(int width, int height, int frameRate, int frames) {
  return videofixture::encode(width, height, frameRate, frames, videofixture::Container::H264,
                              [=](AVFrame& frame, int index) {
                                for (int plane = 0; plane < 3; ++plane) {
                                  const int shift = plane == 0 ? 0 : 1;
                                  for (int y = 0; y < height >> shift; ++y) {
                                    std::uint8_t* row = frame.data[plane] + y * frame.linesize[plane];
                                    for (int x = 0; x < width >> shift; ++x)
                                      row[x] = static_cast<std::uint8_t>(x + y * (plane + 1) + 6 * index);
                                  }
                                }
                              });
}

// An H.264 byte stream of what a recording of a screen shows while a person reads a page: dark
// lines of text of a few sizes on a light page, still for a second, then scrolled up by a few
// pixels a picture for a second, and so on. Text is the costly part of a real screen's pictures
// (sharp edges everywhere), and most pictures of it differ from the one before only by a move.
inline std::vector<std::uint8_t> scrollingPageStream(int width, int height, int frameRate, int frames) {
  constexpr int kScrollPerPicture = 6;
  const int pageHeight = height + (frames / 2 + frameRate) * kScrollPerPicture;
  cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_A8, width, pageHeight);
  cairo_t* pen = cairo_create(page);
  cairo_select_font_face(pen, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  unsigned seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int y = 30, line = 0; y < pageHeight; ++line) {
    const double size = line % 12 == 0 ? 28 : (line % 5 == 0 ? 11 : 16);
    cairo_set_font_size(pen, size);
    std::string text;
    while (text.size() < static_cast<std::size_t>(width / size * 1.6)) {
      for (unsigned letters = 2 + next() % 8; letters > 0; --letters) text += static_cast<char>('a' + next() % 26);
      text += ' ';
    }
    cairo_move_to(pen, 24, y);
    cairo_show_text(pen, text.c_str());
    y += static_cast<int>(size * 1.5);
  }
  cairo_destroy(pen);
  cairo_surface_flush(page);
  const unsigned char* ink = cairo_image_surface_get_data(page);
  const int stride = cairo_image_surface_get_stride(page);
  auto bytes = videofixture::encode(
      width, height, frameRate, frames, videofixture::Container::H264, [&](AVFrame& frame, int index) {
        // Still in the first second of every two, scrolling in the second.
        const int scrolled = (index / (2 * frameRate)) * frameRate + std::max(0, index % (2 * frameRate) - frameRate);
        const unsigned char* top = ink + static_cast<std::ptrdiff_t>(scrolled * kScrollPerPicture) * stride;
        for (int y = 0; y < height; ++y) {
          std::uint8_t* row = frame.data[0] + y * frame.linesize[0];
          for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>(235 - top[y * stride + x] * 219 / 255);
        }
        for (int plane = 1; plane < 3; ++plane) {
          for (int y = 0; y < height / 2; ++y)
            std::memset(frame.data[plane] + y * frame.linesize[plane], 128, width / 2);
        }
      });
  cairo_surface_destroy(page);
  return bytes;
}

// Runs `onFrame` for every picture of `bytes` read through the "internal" input.
template <class OnFrame>
int decodeStream(const std::vector<std::uint8_t>& bytes, OnFrame onFrame) {
  auto source = std::make_shared<BlockStream>(bytes);
  tandor::InternalStreamRegistration registration(source);
  auto video = tandor::VideoInput::open(
      registration.url(), {.maxAnalyzeDuration = 1'000'000, .threadCount = platform::Device::processorCount()});
  if (!video) return 0;
  int frames = 0;
  auto receive = [&] {
    while (avcodec_receive_frame(video->codec(), video->frame()) == 0) {
      onFrame(*video->frame());
      av_frame_unref(video->frame());
      ++frames;
    }
  };
  for (tandor::PacketData packet; video->readPacket(packet); av_packet_unref(packet.packet())) {
    if (video->isVideo(packet) && avcodec_send_packet(video->codec(), packet.packet()) >= 0) receive();
  }
  avcodec_send_packet(video->codec(), nullptr);
  receive();
  return frames;
}

}  // namespace benchfigures
