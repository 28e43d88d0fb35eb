// The player screen's pictures: the media engine's picture view and subtitle label, picture
// settings and view mode, the stream pickers and the external screen.
#include <algorithm>

#include "media/DocumentViewer.h"
#include "media/MPMoviePlayerController2.h"
#include "media/engine/MovieDecoder2.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/media/SubtitleLabel.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "session/decoding/YUVRGBGLView.h"

namespace tandor {

using platform::Rect;

// The whole external screen while its window exists, otherwise the viewer's own view.
Rect DocumentViewer::pictureArea() {
  if (secondWindow_) return secondWindow_->screen()->bounds();
  return view()->frame();
}

// Removes the picture view together with its subtitle label; calling it with neither present does
// nothing. Size, scale and view mode are handed over when the view is created, so a change to them
// is applied by dropping the view and letting getGLView build another.
void DocumentViewer::dropPictureView() {
  if (yuvrgbGLView_) {
    yuvrgbGLView_->removeFromSuperview();
    // Its render thread may be in the middle of a picture (long on a busy machine): destroying the
    // view still held here hands the thread's end to a thread of its own, which keeps the view
    // until then, and the main thread goes on.
    yuvrgbGLView_->destroy();
    yuvrgbGLView_.reset();
  }
  if (subtitleLabel_) {
    subtitleLabel_->removeFromSuperview();
    subtitleLabel_.reset();
  }
}

// Creates the picture view on first use and returns the same one until dropPictureView. Without an
// engine there is no decoder to take the picture size from, and the result is null.
std::shared_ptr<YUVRGBGLView> DocumentViewer::getGLView() {
  if (yuvrgbGLView_) return yuvrgbGLView_;
  MovieDecoder2* decoder = engine();
  if (!decoder) return nullptr;
  Rect area = pictureArea();
  // The window's screen can be null, in which case the scale falls back to 1.0 below.
  platform::Screen* screen = secondWindow_ ? secondWindow_->screen() : &platform::Screen::main();
  yuvrgbGLView_ = YUVRGBGLView::createViewWithBounds(area, decoder->shownWidth(), decoder->shownHeight(),
                                                     viewMode_ == 0, false, screen ? screen->scale() : 1.0);
  // The settings live in the sliders, so each new view has to be given them. This must follow the
  // assignment above, since the call returns at once while yuvrgbGLView_ is empty.
  pictureSettingsChanged();

  subtitleLabel_ = platform::makeSubtitleLabel(area.width());
  if (secondWindow_) {
    secondWindow_->addSubview(yuvrgbGLView_);
    // Added after the picture, so that the text lies on top of it.
    secondWindow_->addSubview(subtitleLabel_);
  } else {
    insertBelowPanels(yuvrgbGLView_);
    insertBelowPanels(subtitleLabel_);
  }
  return yuvrgbGLView_;
}

void DocumentViewer::showSubtitle(const std::vector<std::string>& lines) {
  if (subtitleLabel_) platform::showSubtitleLines(*subtitleLabel_, lines, pictureArea().size);
}

// ---- Picture settings and view mode ----

void DocumentViewer::pictureSettingsChanged() {
  // Nothing is lost without a view: getGLView applies the slider values to the next one.
  if (!yuvrgbGLView_) return;
  float gamma = gammaSlider_->value();
  // One slider drives all three channels equally, so that the correction does not tint the
  // picture.
  yuvrgbGLView_->setGammaRed(gamma);
  yuvrgbGLView_->setGammaGreen(gamma);
  yuvrgbGLView_->setGammaBlue(gamma);
  yuvrgbGLView_->setColor(colorSlider_->value());
}

void DocumentViewer::pictureSettingsReset() {
  // The sliders' start: the middle of their range.
  for (auto* slider : {colorSlider_.get(), gammaSlider_.get()}) {
    slider->setValue((slider->minimumValue() + slider->maximumValue()) / 2);
  }
  pictureSettingsChanged();
}

void DocumentViewer::fullscreenPressed() {
  viewMode_ = viewMode_ == 0 ? 1 : 0;
  // The title names the mode now in use, not the one the next press brings.
  fullscreenButton_->setTitle(platform::localized(viewMode_ == 0 ? "Fit" : "Fill"));
  // The platform player can change its scaling in place. The engine's picture view takes the mode
  // only at creation, hence the drop below.
  if (auto* player = dynamic_cast<MPMoviePlayerController2*>(playerController_.get())) {
    player->setScalingMode(viewMode_ == 0 ? platform::MovieScalingMode::AspectFit
                                          : platform::MovieScalingMode::AspectFill);
  }
  dropPictureView();
}

// ---- Stream pickers ----

void DocumentViewer::audioPressed(platform::Button& sender) { openPicker(kPickingAudio, sender); }
void DocumentViewer::videoPressed(platform::Button& sender) { openPicker(kPickingVideo, sender); }
void DocumentViewer::subtitlePressed(platform::Button& sender) { openPicker(kPickingSubtitles, sender); }

// One selector serves all three pickers. selectingStream_ records which one is open, so that
// simpleSelectorItemSelected knows what the chosen row means.
void DocumentViewer::openPicker(StreamPicker picker, platform::Button& sender) {
  if (!simpleSelector_) {
    simpleSelector_ = std::make_shared<SimpleSelector>();
    simpleSelector_->setContentSizeForViewInPopover(SimpleSelector::kSize);
    simpleSelector_->setDelegate(this);
  }
  const bool pad = platform::Device::isPad();
  if (pad && !audiovideoController_) {
    audiovideoController_ = std::make_shared<platform::PopoverController>(simpleSelector_);
    audiovideoController_->setPopoverContentSize(SimpleSelector::kSize);
  }
  selectingStream_ = picker;
  simpleSelector_->setMyPopover(audiovideoController_);
  MovieDecoder2* decoder = engine();
  switch (picker) {
    case kPickingAudio:
      // Without an engine the list is empty.
      simpleSelector_->setItems(decoder ? decoder->audioStreams() : std::vector<std::string>{});
      simpleSelector_->setSelectedIndex(currentAudioStream_);
      break;
    case kPickingVideo:
      simpleSelector_->setItems(decoder ? decoder->videoStreams() : std::vector<std::string>{});
      simpleSelector_->setSelectedIndex(currentVideoStream_);
      break;
    case kPickingSubtitles:
      simpleSelector_->setItems(decoder ? decoder->subtitleStreams() : std::vector<std::string>{});
      // Subtitle rows run one ahead of the stream numbers: stream -1 is row 0 and stream 2 is row
      // 3. simpleSelectorItemSelected takes the one off again.
      simpleSelector_->setSelectedIndex(currentSubtitleStream_ + 1);
      break;
  }
  simpleSelector_->refresh();
  if (pad) {
    audiovideoController_->presentFromRectInView(sender.frame(), playbackControls_.get(),
                                                 platform::PopoverArrowDirectionAny, true);
    return;
  }
  // A phone shows the selector from the key window's root controller, or from this viewer if there
  // is none.
  platform::Window* window = platform::Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  (root ? root.get() : static_cast<platform::ViewController*>(this))->presentViewController(simpleSelector_, true);
}

void DocumentViewer::simpleSelectorItemSelected(int row) {
  switch (selectingStream_) {
    case kPickingSubtitles: currentSubtitleStream_ = row - 1; break;
    case kPickingAudio: currentAudioStream_ = row; break;
    case kPickingVideo: currentVideoStream_ = row; break;
    default: break;
  }
  // The view was sized for the stream shown so far, so it goes before the engine restarts.
  dropPictureView();
  // The choice stays recorded in its field even when there is no engine to restart.
  if (!engine()) return;
  restartEngineWithStreams(currentVideoStream_, currentSubtitleStream_);
  if (isPlaying()) movieWaitIndicator_->setHidden(false);
}

// ---- External screen ----

void DocumentViewer::handleScreenConnectNotification() {
  auto screens = platform::Screen::screens();
  // The first screen is the device's own, so two are needed. A repeated notification changes
  // nothing while a second window exists.
  if (secondWindow_ || screens.size() < 2) return;
  platform::Screen* screen = screens[1];
  secondWindow_ = std::make_shared<platform::Window>(screen->bounds());
  secondWindow_->setScreen(screen);
  // The engine's picture is dropped, and getGLView makes it again in the new window with that
  // screen's size and scale. The platform player's view is moved across instead.
  if (yuvrgbGLView_) {
    dropPictureView();
  } else if (playerView_) {
    playerView_->setFrame(screen->bounds());
    secondWindow_->addSubview(playerView_);
  }
  // Shown only once its size, screen and content are set.
  secondWindow_->setHidden(false);
}

void DocumentViewer::handleScreenDisconnectNotification() {
  if (!secondWindow_) return;
  secondWindow_->setHidden(true);
  dropPictureView();
  if (playerView_) {
    playerView_->removeFromSuperview();
    // Back from the external screen's size to that of the viewer's own view.
    playerView_->setFrame(Rect(0, 0, view()->bounds().width(), view()->bounds().height()));
    insertBelowPanels(playerView_);
  }
  // Released last: from here on pictureArea and getGLView use the viewer's own view again.
  secondWindow_.reset();
}

}  // namespace tandor
