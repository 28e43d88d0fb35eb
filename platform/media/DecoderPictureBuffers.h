#pragma once
// Picture buffers for a video decoder, kept for its next run on the same stream. Each start, seek
// or resume of a player opens its decoder anew, and the library's own allocator starts each one
// with new memory: for a 4K movie some 200 MB whose pages the kernel zeroes as they are first
// touched, which costs more than decoding the run's first pictures. Here a picture's buffer goes
// back to the idle ones when the decoder and the player have let it go, and the next picture of
// the same size and format takes it again, in this run or the next.
//
// A buffer is one block holding every plane, laid out as the library's allocator lays them out:
// the codec's dimension and line alignment, each plane on a 64-byte boundary and padded after
// its end for the decoder's vector code. Formats it does not lay out (hardware frames, palettes)
// and codecs that draw into their own memory get the library's allocator.
//
// Memory: the idle buffers are only ever of the newest size and format; a buffer of another
// comes back to be freed. They stay within the bound given (kIdleBytes unless told), and go with
// the last owner of this object: the player and its runs. Buffers still out then are freed as
// they come back, whenever that is: they hold the shared state, not this object.
//
// Any thread: the decoder's threads take buffers and any holder of a picture gives one back.
#include <cstddef>
#include <memory>

struct AVCodecContext;

namespace platform {

class DecoderPictureBuffers {
 public:
  // 256 MiB: a 4K run holds about twenty pictures at its peak (the decoder's references and the
  // pictures its threads are making, and the player's queue), and all of them are kept so that
  // the next run takes no fresh one. Smaller pictures keep no more than a run held at once.
  static constexpr std::size_t kIdleBytes = std::size_t{256} << 20;

  // What the buffers did so far.
  struct Counts {
    std::size_t allocated = 0;  // buffers made fresh
    std::size_t taken = 0;      // buffers handed to a decoder, fresh or idle
    std::size_t mostOut = 0;    // the most buffers out at once
    std::size_t idleBytes = 0;  // bytes of the idle buffers now
  };

  explicit DecoderPictureBuffers(std::size_t idleBytes = kIdleBytes);
  ~DecoderPictureBuffers();
  DecoderPictureBuffers(const DecoderPictureBuffers&) = delete;
  DecoderPictureBuffers& operator=(const DecoderPictureBuffers&) = delete;

  // Makes `context` take its pictures from here; before avcodec_open2. This object must outlive
  // the context (its buffers need not).
  void attachTo(AVCodecContext* context);
  Counts counts() const;
  // The bytes of the idle buffers of every such object in the process.
  static std::size_t idleBytesInProcess();

  struct Layout;
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
