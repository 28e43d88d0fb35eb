#include "session/playback/MovieDecoder3.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <utility>

#include "common/CommonUtils.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "session/decoding/InternalStreamRegistry.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/PictureData.h"
#include "session/decoding/VideoInput.h"
#include "session/decoding/YUVRGBGLView.h"

namespace tandor {

namespace {
constexpr std::int64_t kAnalyzeDurationMicroseconds = 1'000'000;
// The longest start code, 00 00 00 01: enough bytes to tell how the channel is framed.
constexpr std::size_t kStartCodeBytes = 4;
}  // namespace

// One picture of the pool: while queued or shown, a reference to the decoder's frame (no copy)
// when the view reads its planes as they are, otherwise a planar copy of the frame.
struct MovieDecoder3::Picture {
  Picture() : frame(av_frame_alloc()) {}
  ~Picture() { av_frame_free(&frame); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Takes `source` in; false (nothing held) when it could not be.
  bool take(const AVFrame& source, AVPixelFormat format, PictureCopier& copier) {
    width = source.width;
    height = source.height;
    bytes = PictureData::byteSize(width, height, format);
    if (PictureCopier::isDrawableYUV(static_cast<AVPixelFormat>(source.format))) {
      if (av_frame_ref(frame, &source) < 0) return false;
      std::copy_n(frame->data, 3, planes);
      std::copy_n(frame->linesize, 3, linesizes);
      return true;
    }
    if (!planar || !planar->matches(width, height, format))
      planar = std::make_unique<PictureData>(width, height, format);
    if (!planar->isAllocated() || !copier.copy(source, *planar)) return false;
    for (int plane = 0; plane < 3; ++plane) planes[plane] = planar->plane(plane);
    std::copy_n(planar->linesize(), 3, linesizes);
    return true;
  }
  // Hands the decoder's frame back to it (the planar copy is kept for the next picture).
  void release() { av_frame_unref(frame); }
  // Back to the pool once nobody reads it.
  static void recycle(ThreadSafeQueue<PicturePtr>& pool, PicturePtr picture) {
    picture->release();
    pool.enqueue(std::move(picture));
  }

  AVFrame* frame;
  std::unique_ptr<PictureData> planar;
  const std::uint8_t* planes[3] = {};
  int linesizes[3] = {};
  int width = 0;
  int height = 0;
  std::size_t bytes = 0;  // what a copy of the picture takes, for the pool's bounds
};

// What the worker thread holds while it decodes one stream.
class MovieDecoder3::Stream {
 public:
  explicit Stream(std::unique_ptr<VideoInput> video) : video(std::move(video)) {}
  std::unique_ptr<VideoInput> video;
  PictureCopier copier;
  int bufferedFrames = 0;
  int pictures = 0;  // in the pool, wherever they are
};

MovieDecoder3::MovieDecoder3() {
  if (auto rate = CommonUtils::movieDecoderParameters(kAdjustmentRate))
    adjustmentRate_ = platform::text::floatValue(*rate);
  if (auto timeout = CommonUtils::movieDecoderParameters(kInteractionModeTimeout)) {
    interactionMode_ = platform::text::floatValue(*timeout);
  }
}

MovieDecoder3::~MovieDecoder3() {
  stop();
  movieDecoderThread_.join();
}

int MovieDecoder3::getNumCores() { return platform::Device::processorCount(); }

std::int64_t MovieDecoder3::largestPicturePixels() {
  const platform::Screen& screen = platform::Screen::main();
  const platform::Size points = screen.bounds().size;
  const double pixelsPerPoint = 2 * std::max(screen.scale(), 2.0);
  return static_cast<std::int64_t>(points.width * pixelsPerPoint) *
         static_cast<std::int64_t>(points.height * pixelsPerPoint);
}

bool MovieDecoder3::queuePacket(DataBlock piece) {
  if (stream_->isClosed()) return false;
  if (framing_ == Framing::Unknown) {
    // Gathered until there are enough bytes to tell a byte stream from a container.
    opening_.insert(opening_.end(), piece.data(), piece.data() + piece.size());
    if (!piece.empty() && opening_.size() < kStartCodeBytes) return true;
    framing_ = AccessUnitGate::beginsWithStartCode(opening_) ? Framing::AccessUnits : Framing::Pieces;
    DataBlock opening(std::exchange(opening_, {}));
    const bool queued = opening.empty() || queueFramed(std::move(opening));
    if (!piece.empty()) return queued;
  }
  return queueFramed(std::move(piece));
}

bool MovieDecoder3::queueFramed(DataBlock piece) {
  if (framing_ == Framing::Pieces) return stream_->enqueueWithinBounds(std::move(piece));
  if (piece.empty()) {
    videoUnits_.finish();
    return stream_->enqueue(std::move(piece));
  }
  videoUnits_.feed(piece.bytes());
  return !stream_->isClosed();
}

void MovieDecoder3::start() {
  if (movieDecoderThread_.isStarted() || terminated_) return;
  decoding_ = true;
  movieDecoderThread_.start([this] {
    movieDecoderThread();
    stream_->close();  // nothing more is read: later pieces are dropped, not queued
    decoding_ = false;
  });
}

void MovieDecoder3::stop() {
  stream_->close();
  decodePacketQueue_.close();
  freeQueue_->close();
  movieDecoderThread_.cancel();
  stopDisplayTimer();
  interactionTimer_.stop();
  terminated_ = true;
  // The worker may be in the middle of a picture: it ends off the main thread, which does not
  // wait for it (a decoder being released waits in its destructor).
  if (auto self = weak_from_this().lock(); self && !movieDecoderThread_.isFinished()) {
    platform::FinishingDecoders::finish(std::move(self), [this] { movieDecoderThread_.join(); });
  }
}

// ---- worker thread ----

void MovieDecoder3::movieDecoderThread() {
  InternalStreamRegistration registration{std::weak_ptr<QMStreamProtocol>(stream_)};
  auto video =
      VideoInput::open(registration.url(), {.maxAnalyzeDuration = kAnalyzeDurationMicroseconds,
                                            .threadCount = getNumCores(),
                                            .maxPixels = maxPicturePixels_,
                                            .interrupted = [this] { return movieDecoderThread_.isCancelled(); }});
  if (!video || movieDecoderThread_.isCancelled()) return;
  Stream stream(std::move(video));
  const AVCodecContext& codec = *stream.video->codec();
  width_ = codec.width;
  height_ = codec.height;
  frameRate_ = stream.video->frameRate();
  const AVPixelFormat format = PictureCopier::displayFormatFor(codec.pix_fmt);
  // The pool is bounded by count and bytes, whatever frame rate the stream declares.
  pictureBytes_ = PictureData::byteSize(codec.width, codec.height, format);
  stream.bufferedFrames = VideoPacing::bufferedFrames(frameRate_, bufferTimeInSec_, pictureBytes_);
  for (int i = 0; i < VideoPacing::poolSize(frameRate_, bufferTimeInSec_, pictureBytes_); ++i) {
    auto picture = std::make_shared<Picture>();
    if (!picture->frame) continue;
    picture->bytes = pictureBytes_;
    freeQueue_->enqueue(std::move(picture));
    ++stream.pictures;
  }

  while (!movieDecoderThread_.isCancelled()) {
    auto packet = std::make_shared<PacketData>();
    if (!stream.video->readPacket(*packet) || movieDecoderThread_.isCancelled()) return;
    if (!stream.video->isVideo(*packet) || !packet->duplicate()) continue;  // other streams' packets are freed
    decodePacketQueue_.enqueue(std::move(packet));
    while (VideoPacing::shouldDecode(decodePacketQueue_.length(), displayQueue_.length(), stream.bufferedFrames)) {
      if (!decodeNextPacket(stream)) return;
    }
  }
}

bool MovieDecoder3::decodeNextPacket(Stream& stream) {
  // The closed queue still answers what it holds: a stopped decoder decodes none of it, since
  // with every picture of the pool queued for display no frame would look at the stop.
  if (movieDecoderThread_.isCancelled()) return false;
  std::optional<PacketPtr> packet = decodePacketQueue_.dequeue();
  if (!packet) return false;
  AVCodecContext* codec = stream.video->codec();
  if (avcodec_send_packet(codec, (*packet)->packet()) < 0) {
    ++decodeErrors_;
    return true;
  }
  AVFrame* frame = stream.video->frame();
  while (avcodec_receive_frame(codec, frame) == 0) {
    if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) ++decodeErrors_;
    const bool goOn = takeFrame(stream, *frame);
    av_frame_unref(frame);
    if (!goOn) return false;
  }
  return true;
}

// Takes one decoded frame into a free picture and queues it for display; a frame without a free
// picture is dropped. Answers false when the thread has been cancelled.
bool MovieDecoder3::takeFrame(Stream& stream, const AVFrame& frame) {
  if (!frame.data[0] || freeQueue_->length() == 0) return true;
  std::optional<PicturePtr> free = freeQueue_->dequeue();  // this thread is the free queue's only taker
  if (!free || movieDecoderThread_.isCancelled()) {
    if (free) freeQueue_->enqueue(std::move(*free));
    return false;
  }
  PicturePtr picture = std::move(*free);
  const auto format = PictureCopier::displayFormatFor(static_cast<AVPixelFormat>(frame.format));
  const std::size_t bytes = PictureData::byteSize(frame.width, frame.height, format);
  if (picture->bytes != bytes) {
    // The stream changed its picture size or format: the pool's bounds follow, and this picture
    // is let go (with its frame) while the pool holds more pictures than they allow.
    pictureBytes_ = bytes;
    stream.bufferedFrames = VideoPacing::bufferedFrames(frameRate_, bufferTimeInSec_, pictureBytes_);
    if (stream.pictures > VideoPacing::poolSize(frameRate_, bufferTimeInSec_, pictureBytes_)) {
      --stream.pictures;
      return true;
    }
  }
  width_ = frame.width;
  height_ = frame.height;
  if (!picture->take(frame, format, stream.copier)) {
    Picture::recycle(*freeQueue_, std::move(picture));
    return true;
  }
  displayQueue_.enqueue(std::move(picture));
  pictureQueued();
  return true;
}

void MovieDecoder3::pictureQueued() {
  std::weak_ptr<MovieDecoder3> weakSelf = weak_from_this();
  if (frameRate_ <= 0) {
    platform::RunLoop::main().performOnMainThread([weakSelf] {
      if (auto self = weakSelf.lock()) self->showWithoutPacing();
    });
    return;
  }
  if (!displayTimerRunning_ &&
      VideoPacing::bufferReady(displayQueue_.length(), frameRate_, bufferTimeInSec_, pictureBytes_)) {
    platform::RunLoop::main().performOnMainThread([weakSelf] {
      if (auto self = weakSelf.lock()) self->startTimer();
    });
  }
}

// ---- main thread ----

void MovieDecoder3::startTimer() {
  if (displayTimer_.isActive() || terminated_ || frameRate_ <= 0) return;
  double interval = VideoPacing::timerInterval(frameRate_, playerState_, adjustmentRate_);
  displayTimer_.start(interval, true, [this] { updateDisplay(); });
  displayTimerRunning_ = true;
}

void MovieDecoder3::stopDisplayTimer() {
  displayTimer_.stop();
  displayTimerRunning_ = false;
}

void MovieDecoder3::restartTimer() {
  stopDisplayTimer();
  startTimer();
}

void MovieDecoder3::updateDisplay() {
  auto picture = displayQueue_.tryDequeue();
  if (!picture) {
    if (!interactionTimer_.isActive()) {
      stopDisplayTimer();
      playerState_ = PlayerState::Normal;
    }
    return;
  }
  // The pace and the pictures dropped are settled first, so that the picture and the next one
  // to show go to the view together.
  pace();
  drawFrame(std::move(*picture), true);
}

void MovieDecoder3::pace() {
  const double frameRate = frameRate_;
  if (interactionTimer_.isActive()) {
    dropPictures(displayQueue_.length() - minFrameBuffer_);
    if (playerState_ != PlayerState::Normal) {
      playerState_ = PlayerState::Normal;
      restartTimer();
    }
    return;
  }
  const double buffered = (displayQueue_.length() + decodePacketQueue_.length()) / frameRate;
  PlayerState next = VideoPacing::nextState(playerState_, buffered, bufferTimeInSec_);
  if (next != playerState_) {
    playerState_ = next;
    restartTimer();
  }
  dropPictures(VideoPacing::excessPictures(displayQueue_.length(), frameRate, bufferTimeInSec_));
}

void MovieDecoder3::showWithoutPacing() {
  if (terminated_) return;
  if (auto picture = displayQueue_.tryDequeue()) drawFrame(std::move(*picture), false);
}

void MovieDecoder3::dropPictures(long count) {
  for (long i = 0; i < count; ++i) {
    auto picture = displayQueue_.tryDequeue();
    if (!picture) return;
    dropPicture(std::move(*picture));
  }
}

void MovieDecoder3::dropPicture(PicturePtr picture) {
  // The picture lent ahead comes back when the view lets it go too.
  if (lentAhead_.get() == picture.get()) {
    lentAhead_.reset();
    return;
  }
  Picture::recycle(*freeQueue_, std::move(picture));
}

std::shared_ptr<const void> MovieDecoder3::lend(PicturePtr picture) {
  if (lentAhead_.get() == picture.get()) return std::exchange(lentAhead_, nullptr);
  const Picture* lent = picture.get();
  return std::shared_ptr<const void>(lent, [freeQueue = freeQueue_, picture = std::move(picture)](const void*) mutable {
    Picture::recycle(*freeQueue, std::move(picture));
  });
}

// The view draws on its own thread: it is lent the picture, which goes back to the free queue
// when the view lets it go (drawn, or dropped by a view that stops), never while it is drawn.
void MovieDecoder3::drawFrame(PicturePtr picture, bool withNext) {
  auto delegate = delegate_.lock();
  auto view = delegate ? delegate->getGLView() : nullptr;
  if (!view) {
    dropPicture(std::move(picture));
    return;
  }
  std::shared_ptr<const void> lent = lend(std::move(picture));
  const Picture& shown = *static_cast<const Picture*>(lent.get());
  const YUVRGBGLView::PlanesAhead next = withNext ? lendNext() : YUVRGBGLView::PlanesAhead{};
  view->renderPlanes(std::move(lent), shown.planes, shown.linesizes, shown.width, shown.height, &next);
}

// The picture stays queued, so that the pacing counts it as before; only this thread takes
// pictures from the queue, so it is the next one drawn or dropped.
YUVRGBGLView::PlanesAhead MovieDecoder3::lendNext() {
  if (lentAhead_) return {};
  std::optional<PicturePtr> next = displayQueue_.tryPeek();
  if (!next) return {};
  lentAhead_ = lend(std::move(*next));
  const Picture& ahead = *static_cast<const Picture*>(lentAhead_.get());
  return {lentAhead_, ahead.planes, ahead.linesizes, ahead.width, ahead.height};
}

void MovieDecoder3::hasInteraction() {
  interactionTimer_.start(interactionMode_, false, [this] { cancelInteractionTimer(); });
}

void MovieDecoder3::cancelInteractionTimer() {
  interactionTimer_.stop();
  if (playerState_ != PlayerState::Slow) {
    playerState_ = PlayerState::Slow;
    restartTimer();
  }
}

}  // namespace tandor
