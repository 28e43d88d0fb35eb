// The display timer on the main thread: shows each decoded picture at its time, saves the
// preview once, and ends playback after the last picture.
#include <algorithm>
#include <utility>

#include "common/CommonUtils.h"
#include "media/engine/MovieDecoder2.h"
#include "session/decoding/JpegFile.h"
#include "session/decoding/YUVRGBGLView.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace tandor {

void MovieDecoder2::scheduleMovieTimer(double seconds) {
  stopWaitingForPicture();
  pictureDueAt_ = platform::Clock::wallSeconds() + seconds;
  timer_.start(seconds, false, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->handleMovieTimer();
  });
}

void MovieDecoder2::stopMovieTimer() {
  stopWaitingForPicture();
  timer_.stop();
}

void MovieDecoder2::waitForPicture(double look) {
  scheduleMovieTimer(look);
  waitingForPicture_ = true;
  displayWaits_ = true;
  // A picture queued, or a last packet taken, between the looks that found none and the flag
  // above was not told: looked at once more. The worker sets its side before it reads the
  // flag, and this side the flag before it reads theirs, so one of the two sees the other.
  const bool changed = rebuffering_ ? bufferedEnough() : decodedQueue_->length() > 0 || inputRanDry();
  if (changed) wakeWaitingDisplay();
}

void MovieDecoder2::stopWaitingForPicture() {
  waitingForPicture_ = false;
  displayWaits_ = false;
}

void MovieDecoder2::pictureMayHaveCome() {
  if (!waitingForPicture_) return;
  stopMovieTimer();
  handleMovieTimer();
}

void MovieDecoder2::wakeWaitingDisplay() {
  if (displayWaits_.load() && displayWaits_.exchange(false)) onMainThread(&MovieDecoder2::pictureMayHaveCome);
}

void MovieDecoder2::handOverPicture(std::shared_ptr<GeneratedImage2> image) {
  decodedQueue_->enqueue(std::move(image));
  wakeWaitingDisplay();
  if (paused_.load()) onMainThread(&MovieDecoder2::showPictureWhilePaused);
}

void MovieDecoder2::showPictureWhilePaused() {
  // The pictures of the place left wait until the seek's flush has taken them.
  if (!showWhilePaused_ || !paused_.load() || requestedSeekTime_.load() >= 0 || !decodedQueue_) return;
  auto next = decodedQueue_->tryPeek();
  while (next && (*next)->generation != generation_.load()) {
    if (auto gone = decodedQueue_->tryDequeue()) letGo(std::move(*gone));
    next = decodedQueue_->tryPeek();
  }
  if (!next) return;
  showWhilePaused_ = false;
  display_clock_ = (*next)->videoPTS;
  drawPicture((*next)->picture);
  currentPlaybackTime_ = (*next)->videoPTS;
}

void MovieDecoder2::presentationEnded() {
  // An end of the place left while a seek waits for the demultiplexer does not count: the
  // seek's reset counts the ends anew, and stopping here would lose the seek.
  if (terminated_.isRaised() || requestedSeekTime_.load() >= 0) return;
  // The sound still to end is the one an audio queue is playing; one that never started (the
  // gate did not open for it) is not waited for.
  const bool soundPlaying = audioStream_ >= 0 && audioQueue_ && audioQueue_->isRunning();
  const int sides = (videoStream_ >= 0 ? 1 : 0) + (soundPlaying ? 1 : 0);
  if (++endsReached_ < sides) return;
  auto self = shared_from_this();  // the delegate may let the engine go
  stop();
  if (auto delegate = delegate_.lock()) delegate->playbackFinished(*this);
}

std::shared_ptr<GeneratedImage2> MovieDecoder2::nextDecodedPicture() {
  auto next = decodedQueue_->tryDequeue();
  // Pictures from before the last reset go back to the pool unseen.
  while (next && (*next)->generation != generation_.load()) {
    letGo(std::move(*next));
    next = decodedQueue_->tryDequeue();
  }
  return next ? std::move(*next) : nullptr;
}

void MovieDecoder2::letGo(std::shared_ptr<GeneratedImage2> image) {
  pictureReleaser_->async([image = std::move(image)]() mutable { image.reset(); });
}

void MovieDecoder2::handleMovieTimer() {
  startDelayedSound();
  if (!decodedQueue_) return;
  if (rebuffering_) {
    if (!bufferedEnough()) {
      waitForPicture(kEmptyQueueRetry);
      return;
    }
    endRebuffering();
  }
  auto image = nextDecodedPicture();
  if (!image) {
    if (inputRanDry()) startRebuffering();
    // A picture that comes late is shown as it comes, not at a later look. Rebuffering also
    // waits for the sound, which does not wake the display, and so looks again soon.
    waitForPicture(rebuffering_ ? kEmptyQueueRetry : kPictureWaitLook);
    return;
  }
  // Late pictures are passed over rather than shown in a row: while the one after this picture
  // is due already, this one would only keep the pictures behind the sound.
  while (referenceStartTime_ != 0 && image->nextVideoPTS != GeneratedImage2::kLastPicture &&
         image->nextVideoPTS - startPTS_ + referenceStartTime_ <= platform::Clock::wallSeconds()) {
    auto following = nextDecodedPicture();
    if (!following) break;
    letGo(std::exchange(image, std::move(following)));
  }
  if (referenceStartTime_ == 0) {
    referenceStartTime_ = platform::Clock::wallSeconds();
    startPTS_ = image->videoPTS;
  }
  display_clock_ = image->videoPTS;
  drawPicture(image->picture);
  // Its place in the pool comes back once the view, too, has let it go.
  const double shownPTS = image->videoPTS;
  const double nextPTS = image->nextVideoPTS;
  letGo(std::move(image));
  // After the last picture the position follows the sound, which may be past it already where
  // the picture was shown late.
  const bool last = nextPTS == GeneratedImage2::kLastPicture;
  currentPlaybackTime_ = last ? std::max(shownPTS, lastAudioPTS_.load()) : shownPTS;
  if (last) {
    presentationEnded();
    return;
  }
  const double due = nextPTS - startPTS_ + referenceStartTime_;
  scheduleMovieTimer(std::max(0.0, due - platform::Clock::wallSeconds()));
  lastVideoPTS_ = shownPTS;
}

void MovieDecoder2::drawPicture(const std::shared_ptr<PictureData>& picture) {
  auto delegate = delegate_.lock();
  auto view = delegate ? delegate->getGLView() : nullptr;
  if (!view) return;
  std::shared_ptr<PictureData> shown = picture;
  if (!PictureCopier::isDrawableYUV(picture->format())) {
    // Converted with point sampling into a planar YUV 4:2:0 picture of the picture's own size;
    // a new one while the view still holds the last.
    if (!tempPicture_ || tempPicture_.use_count() > 1 ||
        !tempPicture_->matches(picture->width(), picture->height(), AV_PIX_FMT_YUV420P)) {
      tempPicture_ = std::make_shared<PictureData>(picture->width(), picture->height(), AV_PIX_FMT_YUV420P);
    }
    if (!displayConverter_) displayConverter_ = std::make_unique<PictureCopier>(SWS_POINT);
    AVFrame* frame = av_frame_alloc();
    frame->width = picture->width();
    frame->height = picture->height();
    frame->format = picture->format();
    for (int plane = 0; plane < 4; ++plane) {
      frame->data[plane] = picture->plane(plane);
      frame->linesize[plane] = picture->linesize()[plane];
    }
    bool converted = displayConverter_->copy(*frame, *tempPicture_);
    av_frame_free(&frame);
    if (!converted) return;
    shown = tempPicture_;
  }
  view->renderPicture(shown, shown->width(), shown->height());
  if (needGeneratePreview_ && previewRandomTime_ < video_clock_) savePreview(*view);
}

void MovieDecoder2::savePreview(const YUVRGBGLView& view) {
  // The picture on the screen as the view's own thread has read it back: the main thread never
  // waits for that thread, which may still be setting up. Asked for now, it comes with a later
  // picture; the file is written on the preview writer's thread.
  auto picture = view.shownPicture();
  if (!picture || picture->pixels.empty()) return;
  needGeneratePreview_ = false;
  if (!previewWriter_) previewWriter_ = std::make_unique<platform::SerialQueue>();
  previewWriter_->async(
      [picture, path = CommonUtils::previewFilename(filePath_)] { writeJpegFile(picture->toRGBA(), path); });
}

}  // namespace tandor
