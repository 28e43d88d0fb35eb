#pragma once
// The older engine's video decoder. Its transport queues every video payload; a packet thread
// demultiplexes them through the "internal" input, a decoder thread decodes, paces the frames
// to the stream's frame rate and, once a picture is due, converts it straight into the screen's
// layout at the size the screen shows it (ScreenPictureConverter, as the newer engine's view
// does), then hands the image to the main thread without waiting. When too many packets pile up it
// decodes without showing until the delay is short again. Once the threads have ended, queued payloads are dropped.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/WorkerThread.h"
#include "platform/media/ScreenPictureConverter.h"
#include "session/decoding/BlockQueueReader.h"
#include "session/decoding/PacketData.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/PictureData.h"
#include "session/decoding/QMStreamProtocol.h"
#include "session/decoding/ThreadSafeQueue.h"
#include "session/framebuffer/UpdateMovieImageProtocol.h"

struct AVFrame;

namespace tandor {

class FramePacer;
class VideoInput;

inline constexpr const char* kPlaylistPlayerMovedNotification = "PlaylistPlayerMoved";

class MovieDecoder : public QMStreamProtocol, public std::enable_shared_from_this<MovieDecoder> {
 public:
  // The media library's set-up for the whole process; the program calls it once at start.
  static void setup();

  MovieDecoder();
  // Stops the threads when still running, and waits for them.
  ~MovieDecoder() override;
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  void setDelegate(std::weak_ptr<UpdateMovieImageProtocol> delegate) { delegate_ = std::move(delegate); }
  void setLatency(double seconds) { latency_ = seconds; }
  void setMinBuffer(double seconds) { minBuffer_ = seconds; }
  // Before start: pictures of more pixels are neither analysed nor decoded (0: no bound).
  void setMaxPicturePixels(std::int64_t pixels) { maxPicturePixels_ = pixels; }
  // Any thread: the size in pixels at which the screen shows the pictures; the pictures that
  // follow are converted at that size. Until it is set (or when a side is not positive) they
  // keep their own size.
  void setScreenSize(int width, int height);

  // The video waiting to be read (BlockQueueReader's bounds), and the packets read and waiting
  // to be decoded, are bounded: a server that sends faster than the stream decodes fills them,
  // and then its video is dropped before it is queued (whole access units, see
  // AccessUnitGate). The packet thread waits while the packets are at their bounds.
  static constexpr long kMaxPendingPackets = 64;
  static constexpr std::size_t kMaxPendingPacketBytes = 8 * 1024 * 1024;

  // Main thread: one video payload of the stream; answers false (and drops it) once the
  // threads have ended or the decoder was stopped, or when the bounds leave no room for it. An
  // empty payload ends the stream.
  bool queuePacket(DataBlock block);
  long queuedPackets() const { return stream_->queuedBlocks(); }
  std::size_t queuedBytes() const { return stream_->queuedBytes(); }
  void start();
  // Main thread: closes the stream and the packet queue, so that every wait returns, and
  // cancels both threads without waiting for them: a decoder held by a shared_ptr is kept by
  // FinishingDecoders until they have ended, so that its owner may let it go at once.
  void stop();
  bool isTerminated() const { return terminated_; }

  // The packet thread's reads: fills the whole request while blocks are queued.
  std::int32_t readMaxLength(std::uint8_t* buffer, std::uint32_t maxLength) override;

 private:
  using PacketPtr = std::shared_ptr<PacketData>;

  // The packet queue with its bounds: the packet thread puts (waiting for room), the decoder
  // thread takes.
  bool putPacket(PacketPtr packet);
  // Cancels the packet thread and wakes it wherever it waits.
  void cancelPacketThread();
  std::optional<PacketPtr> takePacket();
  // Waits on the decoder thread until `due` (seconds), or until the decoder is stopped.
  void sleepUntil(double due);

  void movieDecoderThread();
  void decodeFrames(VideoInput& video);
  void packetDecoderThread(VideoInput& video);
  // Paces one decoded frame and, when it is shown, hands it over in a picture of its own.
  void showFrame(const AVFrame& frame, FramePacer& pacer);
  // The frame converted into a free picture; nullptr when every picture is still shown or the
  // frame cannot be converted.
  std::shared_ptr<platform::ScreenImage> convertedPicture(const AVFrame& frame);
  // A picture that no image handed out still shows; nullptr when all are in use.
  std::shared_ptr<platform::ScreenImage> freePicture();
  void handOver(std::shared_ptr<const platform::ScreenImage> picture);

  std::weak_ptr<UpdateMovieImageProtocol> delegate_;
  double latency_ = 0.3;
  double minBuffer_ = 0.1;
  std::int64_t maxPicturePixels_ = 0;

  // The stream that the "internal" input reads; a read in progress keeps it (not the decoder)
  // alive, so the decoder is released by its owner (or, once its threads have ended, by
  // FinishingDecoders).
  std::shared_ptr<BlockQueueReader> stream_ = std::make_shared<BlockQueueReader>(BlockQueueReader::Reads::FillRequest);

  ThreadSafeQueue<PacketPtr> packetQueue_;
  std::mutex roomMutex_;
  std::condition_variable roomChanged_;
  std::size_t pendingPacketBytes_ = 0;        // under roomMutex_
  std::atomic<std::uint64_t> screenSize_{0};  // width in the high half, height in the low
  // The decoder thread's: the pictures handed out, the converter, and the planar copy of a
  // frame whose planes the converter cannot read as they are.
  std::vector<std::shared_ptr<platform::ScreenImage>> pictures_;
  platform::ScreenPictureConverter converter_;
  PictureCopier copier_;
  std::unique_ptr<PictureData> planar_;
  platform::WorkerThread movieDecoderThread_;
  platform::WorkerThread packetDecoderThread_;
  bool terminated_ = false;
};

}  // namespace tandor
