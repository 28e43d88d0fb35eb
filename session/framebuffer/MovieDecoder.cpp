#include "session/framebuffer/MovieDecoder.h"

#include <algorithm>
#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "platform/foundation/Clock.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "session/decoding/InternalStreamRegistry.h"
#include "session/decoding/MediaLibrary.h"
#include "session/decoding/VideoInput.h"
#include "session/framebuffer/FramePacer.h"

namespace tandor {

namespace {
// Pictures per decoder: one being filled, the others possibly still shown.
constexpr std::size_t kPictureBuffers = 3;
// The stretch of the stream read to learn its picture size and rate before the first picture.
constexpr std::int64_t kAnalyzeDurationMicroseconds = 1'000'000;
// A pacing wait looks at least this often whether the decoder has been stopped: longer than a
// frame period of the usual rates, so that waiting for a picture's time is one sleep, not two.
constexpr double kLongestWait = 0.05;

std::size_t payloadSize(const PacketData& packet) {
  return static_cast<std::size_t>(std::max(packet.packet()->size, 0));
}

double nowSeconds() { return platform::toSeconds(platform::Clock::now().time_since_epoch()); }
platform::TimePoint timeAt(double seconds) { return platform::TimePoint(platform::seconds(seconds)); }
}  // namespace

void MovieDecoder::setup() { MediaLibrary::setup(); }

MovieDecoder::MovieDecoder() {
  platform::NotificationCenter::defaultCenter().post(kPlaylistPlayerMovedNotification, this);
}

MovieDecoder::~MovieDecoder() {
  if (movieDecoderThread_.isStarted() && !terminated_) stop();
  movieDecoderThread_.join();
}

void MovieDecoder::start() {
  if (movieDecoderThread_.isStarted()) return;
  movieDecoderThread_.start([this] {
    movieDecoderThread();
    stream_->close();  // nothing more is read: later payloads are dropped, not queued
  });
  platform::NotificationCenter::defaultCenter().post(kPlaylistPlayerMovedNotification, this);
}

void MovieDecoder::setScreenSize(int width, int height) {
  const bool given = width > 0 && height > 0;
  screenSize_ = given ? std::uint64_t(std::uint32_t(width)) << 32 | std::uint32_t(height) : 0;
}

bool MovieDecoder::queuePacket(DataBlock block) { return stream_->enqueueWithinBounds(std::move(block)); }

void MovieDecoder::stop() {
  if (movieDecoderThread_.isStarted()) {
    movieDecoderThread_.cancel();
    cancelPacketThread();
    packetQueue_.close();
    // The threads may be in the middle of a picture: they end off the main thread, which does
    // not wait for them (a decoder being released waits in its destructor).
    if (auto self = weak_from_this().lock(); self && !movieDecoderThread_.isFinished()) {
      platform::FinishingDecoders::finish(std::move(self), [this] { movieDecoderThread_.join(); });
    }
  }
  terminated_ = true;
  platform::NotificationCenter::defaultCenter().post(kPlaylistPlayerMovedNotification, this);
}

std::int32_t MovieDecoder::readMaxLength(std::uint8_t* buffer, std::uint32_t maxLength) {
  return stream_->readMaxLength(buffer, maxLength);
}

void MovieDecoder::movieDecoderThread() {
  InternalStreamRegistration registration(stream_);
  auto video =
      VideoInput::open(registration.url(), {.maxAnalyzeDuration = kAnalyzeDurationMicroseconds,
                                            .threadCount = platform::Device::processorCount(),
                                            .maxPixels = maxPicturePixels_,
                                            .interrupted = [this] { return movieDecoderThread_.isCancelled(); }});
  if (!video || movieDecoderThread_.isCancelled()) return;
  packetDecoderThread_.start([this, input = video.get()] { packetDecoderThread(*input); });
  decodeFrames(*video);
  cancelPacketThread();
  packetDecoderThread_.join();
}

void MovieDecoder::packetDecoderThread(VideoInput& video) {
  while (!packetDecoderThread_.isCancelled()) {
    auto packet = std::make_shared<PacketData>();
    if (!video.readPacket(*packet) || packetDecoderThread_.isCancelled()) break;
    if (video.isVideo(*packet) && packet->duplicate() && !putPacket(std::move(packet))) break;
  }
  packetQueue_.close();  // the decoding thread shows what is queued, then ends
}

void MovieDecoder::decodeFrames(VideoInput& video) {
  const double frameRate = video.frameRate();
  FramePacer pacer(frameRate);
  AVCodecContext* codec = video.codec();
  AVFrame* frame = video.frame();
  auto decode = [&](const PacketData& packet, bool show) {
    if (avcodec_send_packet(codec, packet.packet()) < 0) return;
    while (avcodec_receive_frame(codec, frame) == 0) {
      if (show && frame->data[0]) showFrame(*frame, pacer);
      av_frame_unref(frame);
    }
  };

  while (true) {
    std::optional<PacketPtr> packet = takePacket();
    if (!packet || movieDecoderThread_.isCancelled()) return;
    decode(**packet, true);
    if (FramePacer::exceeds(packetQueue_.length(), frameRate, latency_)) {
      while (FramePacer::exceeds(packetQueue_.length(), frameRate, minBuffer_)) {
        packet = takePacket();
        if (!packet || movieDecoderThread_.isCancelled()) return;
        decode(**packet, false);
      }
      pacer.skipped(nowSeconds());
    }
  }
}

void MovieDecoder::showFrame(const AVFrame& frame, FramePacer& pacer) {
  const double now = nowSeconds();
  const FramePacer::Decision decision = pacer.frameDecoded(now);
  if (!decision.show) return;
  // Converted after the wait, just before it is handed over: the main thread then copies it to
  // the screen while it is still in the processor's caches, not from memory a frame later.
  if (now < decision.due) sleepUntil(decision.due);
  if (movieDecoderThread_.isCancelled()) return;
  if (auto picture = convertedPicture(frame)) handOver(std::move(picture));
}

void MovieDecoder::cancelPacketThread() {
  packetDecoderThread_.cancel();
  stream_->close();
  {
    // Taken once, so that a wait for room either saw the cancellation or hears the wake-up.
    std::lock_guard guard(roomMutex_);
  }
  roomChanged_.notify_all();
}

bool MovieDecoder::putPacket(PacketPtr packet) {
  const std::size_t size = payloadSize(*packet);
  {
    std::unique_lock guard(roomMutex_);
    roomChanged_.wait(guard, [&] {
      return packetDecoderThread_.isCancelled() ||
             (packetQueue_.length() < kMaxPendingPackets && pendingPacketBytes_ + size <= kMaxPendingPacketBytes) ||
             packetQueue_.length() == 0;  // one packet larger than the bound still passes alone
    });
    if (packetDecoderThread_.isCancelled()) return false;
    pendingPacketBytes_ += size;
  }
  return packetQueue_.enqueue(std::move(packet));
}

std::optional<MovieDecoder::PacketPtr> MovieDecoder::takePacket() {
  std::optional<PacketPtr> packet = packetQueue_.dequeue();
  if (packet) {
    {
      std::lock_guard guard(roomMutex_);
      pendingPacketBytes_ -= std::min(pendingPacketBytes_, payloadSize(**packet));
    }
    roomChanged_.notify_all();
  }
  return packet;
}

void MovieDecoder::sleepUntil(double due) {
  for (double now = nowSeconds(); now < due && !movieDecoderThread_.isCancelled(); now = nowSeconds()) {
    platform::Clock::sleepUntil(timeAt(std::min(due, now + kLongestWait)));
  }
}

std::shared_ptr<platform::ScreenImage> MovieDecoder::convertedPicture(const AVFrame& frame) {
  auto picture = freePicture();
  if (!picture) return nullptr;
  const std::uint64_t screen = screenSize_;
  const int width = screen ? static_cast<int>(screen >> 32) : frame.width;
  const int height = screen ? static_cast<int>(screen & 0xFFFFFFFFu) : frame.height;
  const auto format = static_cast<AVPixelFormat>(frame.format);
  if (PictureCopier::isDrawableYUV(format)) {
    return converter_.convert(frame.data, frame.linesize, frame.width, frame.height, {}, width, height, *picture)
               ? picture
               : nullptr;
  }
  // Other formats are first made plain planar 4:2:0.
  if (!planar_ || !planar_->matches(frame.width, frame.height, AV_PIX_FMT_YUV420P)) {
    planar_ = std::make_unique<PictureData>(frame.width, frame.height, AV_PIX_FMT_YUV420P);
  }
  if (!planar_->isAllocated() || !copier_.copy(frame, *planar_)) return nullptr;
  const std::uint8_t* const planes[] = {planar_->plane(0), planar_->plane(1), planar_->plane(2)};
  return converter_.convert(planes, planar_->linesize(), frame.width, frame.height, {}, width, height, *picture)
             ? picture
             : nullptr;
}

std::shared_ptr<platform::ScreenImage> MovieDecoder::freePicture() {
  for (auto& picture : pictures_) {
    if (picture.use_count() != 1) continue;
    // No image holds this picture any longer; see the main thread's last reads of it.
    std::atomic_thread_fence(std::memory_order_acquire);
    return picture;
  }
  if (pictures_.size() >= kPictureBuffers) return nullptr;
  return pictures_.emplace_back(std::make_shared<platform::ScreenImage>());
}

void MovieDecoder::handOver(std::shared_ptr<const platform::ScreenImage> picture) {
  auto image = std::make_shared<GeneratedImage>(std::move(picture));
  // As a timer due now rather than as posted work: the screen's redraw that the picture asks
  // for, due at its frame's time, then fires in the same pass of the main run loop, so that a
  // picture costs the main thread one wake-up.
  platform::RunLoop::main().performAfterDelay(0, [delegate = delegate_, image] {
    if (auto receiver = delegate.lock()) receiver->updateMovieImage(image);
  });
}

}  // namespace tandor
