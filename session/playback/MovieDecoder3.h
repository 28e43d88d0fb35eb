#pragma once
// The session's video decoder. The session queues the video channel's pieces on it; one worker
// thread, started by start(), reads them through the "internal" input (which holds only the
// decoder's stream object), decodes them and queues the pictures for display, each holding the
// decoder's frame itself (a planar copy only for the formats the view cannot read as they are),
// so that the view converts from the decoder's planes at the size the screen shows them; a repeating timer on the main
// run loop shows one picture per tick in the delegate's view, lending it the next one to convert ahead
// in the same hand-over, and adapts its pace so that the buffered video stays near the target. While the user
// interacts, buffered frames are dropped to keep the delay short. Once the worker has ended (the stream finished, or
// could not be opened), queued pieces are dropped.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/WorkerThread.h"
#include "session/decoding/AccessUnitGate.h"
#include "session/decoding/BlockQueueReader.h"
#include "session/decoding/PacketData.h"
#include "session/decoding/QMStreamProtocol.h"
#include "session/decoding/ThreadSafeQueue.h"
#include "session/decoding/YUVRGBGLView.h"
#include "session/playback/MoviePlayerDisplayProtocol3.h"
#include "session/playback/VideoPacing.h"

struct AVFrame;

namespace tandor {

// The session connection: it supplies the view.
class MovieDecoder3Delegate : public MoviePlayerDisplayProtocol3 {};

class MovieDecoder3 : public std::enable_shared_from_this<MovieDecoder3> {
 public:
  // Reads "ADJUSTMENT_RATE" and "INTERACTION_MODE_TIMEOUT" of the bandwidth profile.
  MovieDecoder3();
  // Stops (see stop), waits for the worker, and releases every picture and packet.
  ~MovieDecoder3();
  MovieDecoder3(const MovieDecoder3&) = delete;
  MovieDecoder3& operator=(const MovieDecoder3&) = delete;

  // Set after construction and before start; the delegate is not owned.
  void setDelegate(std::weak_ptr<MovieDecoder3Delegate> delegate) { delegate_ = std::move(delegate); }
  void setBufferTimeInSec(double seconds) { bufferTimeInSec_ = seconds; }
  void setMinFrameBuffer(int frames) { minFrameBuffer_ = frames; }

  // Video waiting to be read is bounded (BlockQueueReader's bounds): a server that sends faster
  // than the stream can be decoded has what goes beyond them dropped. An H.264 byte stream is
  // queued in whole access units and dropped in whole units, up to the next keyframe (see
  // AccessUnitGate), so the decoder never gets part of a picture; a stream in a container is
  // queued and dropped in the pieces it comes in.

  // Main thread: one piece of the video channel; answers false once the worker has ended or the
  // decoder was stopped (the piece is dropped), and for a container's piece dropped at the
  // bounds. An empty piece ends the stream after what was gathered.
  bool queuePacket(DataBlock piece);
  // Main thread: access units dropped so far because the queue was full (or one was beyond
  // its bound).
  std::uint64_t droppedUnits() const { return videoUnits_.droppedUnits(); }
  // Packets the codec refused and pictures it decoded with errors (concealed or corrupt).
  std::uint64_t decodeErrors() const { return decodeErrors_.load(); }
  long queuedPieces() const { return stream_->queuedBlocks(); }
  void start();
  // Main thread. Closes the stream and the queues (every wait of the worker returns), cancels
  // the worker and stops the timers; no timer starts afterwards. It does not wait for the
  // worker: a decoder held by a shared_ptr is kept by FinishingDecoders until its worker has
  // ended, so that its owner may let it go at once.
  void stop();
  // Whether the worker was started and has not ended yet.
  bool isDecoding() const { return decoding_.load(); }

  // The picture size of the stream (-1 before the codec is known) and its frame rate, truncated.
  int width() const { return width_.load(); }
  int height() const { return height_.load(); }
  int frameRate() const { return static_cast<int>(frameRate_.load()); }
  // Main thread: the user interacts; starts or restarts the interaction period.
  void hasInteraction();

  PlayerState playerState() const { return playerState_; }
  bool hasDisplayTimer() const { return displayTimer_.isActive(); }
  bool isInteracting() const { return interactionTimer_.isActive(); }
  double adjustmentRate() const { return adjustmentRate_; }
  double interactionMode() const { return interactionMode_; }

  static int getNumCores();
  // Main thread: the largest picture (width x height) the session shows, twice the screen's
  // size each way at the scale the session asks the server to render at (a zoomed page may come
  // larger than the screen). A stream of larger pictures is dropped before it is decoded: it
  // would only cost memory and time.
  static std::int64_t largestPicturePixels();

 private:
  struct Picture;
  using PicturePtr = std::shared_ptr<Picture>;
  using PacketPtr = std::shared_ptr<PacketData>;
  class Stream;

  // How the channel's bytes are queued, known from its first bytes.
  enum class Framing { Unknown, AccessUnits, Pieces };
  // Queues a piece of a channel whose framing is known.
  bool queueFramed(DataBlock piece);

  void movieDecoderThread();
  bool decodeNextPacket(Stream& stream);
  bool takeFrame(Stream& stream, const AVFrame& frame);
  void pictureQueued();

  void startTimer();
  void restartTimer();
  void stopDisplayTimer();
  void updateDisplay();
  // Adapts the timer's pace to the buffered video and drops what it has too much of.
  void pace();
  void showWithoutPacing();
  // Shows `picture` in the view; `withNext`: handing it the next picture along to convert
  // ahead.
  void drawFrame(PicturePtr picture, bool withNext);
  // Lends `picture` to the view: it goes back to the free queue once the view lets it go.
  std::shared_ptr<const void> lend(PicturePtr picture);
  // Lends the picture next to show to the view to be converted ahead, while it stays queued
  // (none: nothing to lend, or one is lent already).
  YUVRGBGLView::PlanesAhead lendNext();
  // A picture taken from the display queue and not shown goes back to the free queue.
  void dropPicture(PicturePtr picture);
  void cancelInteractionTimer();
  void dropPictures(long count);

  std::weak_ptr<MovieDecoder3Delegate> delegate_;
  const std::int64_t maxPicturePixels_ = largestPicturePixels();
  double bufferTimeInSec_ = 0;
  int minFrameBuffer_ = 0;
  double adjustmentRate_ = 0.1;
  double interactionMode_ = 3.0;

  std::atomic<int> width_{-1};
  std::atomic<int> height_{-1};
  std::atomic<double> frameRate_{0};
  std::atomic<std::size_t> pictureBytes_{0};
  std::atomic<bool> displayTimerRunning_{false};
  std::atomic<bool> decoding_{false};
  std::atomic<std::uint64_t> decodeErrors_{0};

  std::shared_ptr<BlockQueueReader> stream_ = std::make_shared<BlockQueueReader>();
  // Main thread only: the channel's first bytes until its framing is known, and its cutter.
  Framing framing_ = Framing::Unknown;
  std::vector<std::uint8_t> opening_;
  AccessUnitGate videoUnits_{[this](DataBlock unit) { return stream_->enqueueWithinBounds(std::move(unit)); },
                             maxPicturePixels_};

  // Shared with the pictures lent to the view, which come back to it once drawn. The pool is
  // bounded by count, so the decoder's frames held for display are too.
  std::shared_ptr<ThreadSafeQueue<PicturePtr>> freeQueue_ = std::make_shared<ThreadSafeQueue<PicturePtr>>();
  ThreadSafeQueue<PacketPtr> decodePacketQueue_;
  ThreadSafeQueue<PicturePtr> displayQueue_;
  platform::WorkerThread movieDecoderThread_;

  // Main thread only.
  PlayerState playerState_ = PlayerState::Normal;
  bool terminated_ = false;
  platform::TimerHandle displayTimer_;
  // The display queue's first picture, lent to the view to be converted ahead (nullptr: none).
  std::shared_ptr<const void> lentAhead_;
  platform::TimerHandle interactionTimer_;
};

}  // namespace tandor
