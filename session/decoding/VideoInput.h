#pragma once
// The video side of an "internal" input, as both session decoders open it: the demuxer, the
// first video stream, its frame rate and its opened decoder with a frame record.
#include <cstdint>
#include <memory>
#include <string>

#include "session/decoding/InternalInput.h"
#include "session/decoding/PacketData.h"

struct AVCodecContext;
struct AVFrame;
struct AVStream;

namespace tandor {

class VideoInput {
 public:
  struct Options {
    // Longest stretch of the stream read to learn its streams, in microseconds; 0: the library's.
    std::int64_t maxAnalyzeDuration = 0;
    // The most decoder threads (the processors the process may use); 0: the library's default.
    // Slices are decoded in parallel, never whole frames, which would hold back one picture per
    // thread. A stream gets one thread per kPixelsPerThread of its pictures, up to this count:
    // each further thread wakes and waits for every picture, which costs more than it saves on
    // a picture one thread decodes in a fraction of its period.
    int threadCount = 0;
    // Pictures of more pixels (width x height) are refused before anything of them is
    // allocated: a stream that declares such a size is not opened, and a later picture of such
    // a size fails to decode. 0: the library's own bound.
    std::int64_t maxPixels = 0;
    // Ends the library's waits once it answers true (see InternalInput).
    InternalInput::InterruptCheck interrupted;
  };

  // The pixels one decoder thread takes: a 1280x720 picture is one thread's, a 1920x1080 one
  // three threads'.
  static constexpr std::int64_t kPixelsPerThread = 1280 * 720;
  // The decoder threads for pictures of `width` x `height`, at most `most` (at least one).
  static int threadsFor(int width, int height, int most);

  ~VideoInput();
  VideoInput(const VideoInput&) = delete;
  VideoInput& operator=(const VideoInput&) = delete;

  // Opens `url`; nullptr when the stream cannot be opened or analysed, has no video stream,
  // or its decoder cannot be opened.
  static std::unique_ptr<VideoInput> open(const std::string& url, const Options& options);
  // The stream's real base frame rate; the average frame rate when that is unknown; else 0.
  static double frameRateOf(const AVStream& stream);

  // Reads the next packet of any stream; false at the end of the input or on a read error.
  bool readPacket(PacketData& packet);
  bool isVideo(const PacketData& packet) const;

  double frameRate() const { return frameRate_; }
  AVCodecContext* codec() const { return codec_; }
  AVFrame* frame() const { return frame_; }

 private:
  VideoInput() = default;

  std::unique_ptr<InternalInput> input_;
  int videoStream_ = -1;
  double frameRate_ = 0;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
};

}  // namespace tandor
