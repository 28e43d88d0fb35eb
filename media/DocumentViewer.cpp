// The player screen's views, the way into playback (play and its displays) and the players'
// callbacks.
#include "media/DocumentViewer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/CommonUtils.h"
#include "files/thumbnails/BackgroundPreviewer.h"
#include "media/DocumentDisplay.h"
#include "media/DocumentPreview.h"
#include "media/FileURL.h"
#include "media/MPMoviePlayerController2.h"
#include "media/Mp3Tags.h"
#include "media/PlayerDisplay.h"
#include "media/PlayerProgressSlider.h"
#include "media/engine/MovieDecoder2.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "session/decoding/YUVRGBGLView.h"
#include "shell/Nelvora.h"

namespace tandor {

namespace fs = std::filesystem;
using platform::Rect;

namespace {

// One row of controls in either panel; layOutPlaybackPanel also moves down by this much when it
// begins a new row.
constexpr double kPanelRowHeight = 44;
constexpr double kPanelMargin = 5;
constexpr double kAlbumImageSide = 200;

// The title is the key looked up by localized(), so callers pass the key and not a translated
// text.
std::shared_ptr<platform::Button> makeButton(const std::string& title, Rect frame) {
  auto button = std::make_shared<platform::Button>(platform::ButtonType::Custom, frame);
  button->setTitle(platform::localized(title));
  return button;
}

// "/films/a.mp4" gives "a.mp4". An item without a slash comes back whole, and one that ends in a
// slash gives an empty name.
std::string lastPathComponent(const std::string& item) {
  auto slash = item.find_last_of('/');
  return slash == std::string::npos ? item : item.substr(slash + 1);
}

// What the screen's own view does for the viewer.
struct ScreenViewActions {
  std::function<void()> touched;       // a touch on the view itself, not on a control
  std::function<void()> anyTouch;      // any touch on the screen, a control's too
  std::function<void()> pointerMoved;  // the desktop's pointer moved over the screen, no button held
  std::function<void()> leave;         // the desktop's way out (Escape)
  std::function<void()> laidOut;       // a new size
};

// The screen's own view: a touch on it (not on a control) toggles the panels; any touch on the
// screen, a control's too, is seen first as the person being at the screen; it is the way out
// of the screen (as its Done button is) whether or not the panels show; the pointer moving over
// it is the person being at the screen as well; a new size lays the panels out again.
class TouchForwardingView : public platform::View,
                            public platform::DesktopWayOut,
                            public platform::DesktopPointerInput {
 public:
  // The actions are called without a test, and calling an empty std::function throws, so whoever
  // makes this view has to set all five.
  TouchForwardingView(Rect frame, ScreenViewActions actions) : View(frame), actions_(std::move(actions)) {}
  void touchesBegan(const std::vector<platform::Touch*>&, const platform::Event&) override { actions_.touched(); }
  // The hit view is returned unchanged, so noting the touch does not alter where it goes. A point
  // that hits nothing is not counted.
  platform::View* hitTest(platform::Point p) override {
    platform::View* hit = View::hitTest(p);
    if (hit) actions_.anyTouch();
    return hit;
  }
  void leaveScreen() override { actions_.leave(); }
  void pointerMoved(platform::Point) override { actions_.pointerMoved(); }
  void layoutSubviews() override { actions_.laidOut(); }

 private:
  ScreenViewActions actions_;
};

// fill("Playing %@", "a.mp4") gives "Playing a.mp4" where the text is its own translation. The
// mark is replaced after the lookup, so a translation may put the name wherever its language needs
// it.
std::string fill(const char* key, const std::string& value) {
  return platform::text::replaceAll(platform::localized(key), "%@", value);
}

}  // namespace

DocumentViewer::DocumentViewer()
    : ViewController(platform::Device::isPad() ? "DocumentViewer" : "DocumentVieweriPhone") {}

// The viewer has to be owned by a shared_ptr from the start, because loadView, play and the timers
// reach it through self(), and shared_from_this throws for an object that no shared_ptr owns.
std::shared_ptr<DocumentViewer> DocumentViewer::create() {
  return std::shared_ptr<DocumentViewer>(new DocumentViewer());
}

// Not for use in the constructor or the destructor: at both times there is no living owner to
// share with, and shared_from_this throws.
std::shared_ptr<DocumentViewer> DocumentViewer::self() {
  return std::static_pointer_cast<DocumentViewer>(shared_from_this());
}

// The observers and the progress timer go first, so that neither calls into a viewer half taken
// down. showDocument gave the web view a bare this, so the delegate is cleared in case the web
// view outlives the viewer. The player is stopped by hand because another owner could keep it
// running.
DocumentViewer::~DocumentViewer() {
  observers_.clear();
  stopProgressTimer();
  if (webviewer_) webviewer_->setDelegate(nullptr);
  if (simpleSelector_) simpleSelector_->setDelegate(nullptr);
  if (playerController_) playerController_->stop();
  if (yuvrgbGLView_) yuvrgbGLView_->destroy();
}

// ---- Views ----

void DocumentViewer::loadView() {
  Rect bounds = platform::Screen::main().bounds();
  // The viewer owns its views, and the views own these callbacks. A shared_ptr captured in them
  // would close a circle and neither side would be freed, so each callback holds a weak pointer
  // and does nothing once the viewer has gone.
  std::weak_ptr<DocumentViewer> weak = self();
  auto root = std::make_shared<TouchForwardingView>(bounds, ScreenViewActions{
                                                                .touched =
                                                                    [weak] {
                                                                      if (auto viewer = weak.lock())
                                                                        viewer->touchesBegan();
                                                                    },
                                                                .anyTouch =
                                                                    [weak] {
                                                                      if (auto viewer = weak.lock())
                                                                        viewer->lastTouch_ = platform::Clock::now();
                                                                    },
                                                                .pointerMoved =
                                                                    [weak] {
                                                                      if (auto viewer = weak.lock())
                                                                        viewer->pointerMoved();
                                                                    },
                                                                .leave =
                                                                    [weak] {
                                                                      if (auto viewer = weak.lock())
                                                                        viewer->dismissViewer();
                                                                    },
                                                                .laidOut =
                                                                    [weak] {
                                                                      // The panel is tested as well as the viewer:
                                                                      // layOutPlaybackPanel uses playbackControls_
                                                                      // straight away, and that is null until
                                                                      // buildPlaybackPanel has run.
                                                                      if (auto viewer = weak.lock();
                                                                          viewer && viewer->playbackControls_)
                                                                        viewer->layOutPlaybackPanel();
                                                                    },
                                                            });
  root->setBackgroundColor(platform::Color::black());
  const bool pad = platform::Device::isPad();

  webviewer_ = std::make_shared<platform::WebView>(bounds);
  webviewer_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  webviewer_->setHidden(true);
  // Later subviews lie over earlier ones, so the web view goes in first and the labels, the panels
  // and the wait indicator come above it.
  root->addSubview(webviewer_);

  // On a screen of 1000 x 700 the cover takes x 400 to 600 and y 150 to 350, and the text below it
  // starts at y 360, ten points lower.
  albumImage_ = std::make_shared<platform::ImageView>(Rect(
      (bounds.width() - kAlbumImageSide) / 2, bounds.height() / 2 - kAlbumImageSide, kAlbumImageSide, kAlbumImageSide));
  albumImage_->setHidden(true);
  albumMetaInfo_ = std::make_shared<platform::Label>(Rect(20, bounds.height() / 2 + 10, bounds.width() - 40, 80));
  albumMetaInfo_->setTextColor(platform::Color::white());
  albumMetaInfo_->setNumberOfLines(3);
  albumMetaInfo_->setTextAlignment(platform::TextAlignment::Center);
  albumMetaInfo_->setHidden(true);
  for (platform::View* v :
       {static_cast<platform::View*>(albumImage_.get()), static_cast<platform::View*>(albumMetaInfo_.get())}) {
    // With all four margins flexible and the size fixed, both stay in the middle when the screen's
    // size changes.
    v->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin |
                           platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin);
  }
  root->addSubview(albumImage_);
  root->addSubview(albumMetaInfo_);
  messageLabel_ = std::make_shared<platform::Label>(Rect(20, bounds.height() / 2 - 40, bounds.width() - 40, 80));
  messageLabel_->setTextColor(platform::Color::white());
  messageLabel_->setNumberOfLines(3);
  messageLabel_->setTextAlignment(platform::TextAlignment::Center);
  messageLabel_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin |
                                     platform::AutoresizingFlexibleBottomMargin);
  messageLabel_->setHidden(true);
  root->addSubview(messageLabel_);

  // The height also tells buildPlaylistPanel which layout to use: one row of 44 means the pad, 88
  // means the phone. A change to either height has to keep that test true.
  buildPlaylistPanel(bounds, pad ? kPanelRowHeight : 2 * kPanelRowHeight);
  buildPlaybackPanel(bounds);
  // insertBelowPanels uses playlistControl_ as its mark, so this panel has to be added before the
  // playback panel. The other way round, an inserted picture would cover the playback controls.
  root->addSubview(playlistControl_);
  root->addSubview(playbackControls_);

  movieWaitIndicator_ = std::make_shared<platform::ActivityIndicatorView>(
      Rect(bounds.width() / 2 - 10, bounds.height() / 2 - 10, 20, 20));
  // A touch on it is one on the picture.
  movieWaitIndicator_->setUserInteractionEnabled(false);
  root->addSubview(movieWaitIndicator_);
  // layOutPlaybackPanel takes its size from view(), so the root has to be set before it is called.
  setView(root);
  layOutPlaybackPanel();
}

void DocumentViewer::buildPlaylistPanel(Rect bounds, double height) {
  playlistControl_ = std::make_shared<platform::View>(Rect(0, 0, bounds.width(), height));
  playlistControl_->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  playlistControl_->setBackgroundColor(platform::Color{0, 0, 0, 0.6});
  dismissButton_ = makeButton("Done", Rect(5, 0, 60, kPanelRowHeight));
  previousButton_ = makeButton("<<", Rect(bounds.width() - 250, 0, 44, kPanelRowHeight));
  nextButton_ = makeButton(">>", Rect(bounds.width() - 200, 0, 44, kPanelRowHeight));
  randomButton_ = makeButton("Random", Rect(bounds.width() - 150, 0, 70, kPanelRowHeight));
  repeatButton_ = makeButton("Repeat", Rect(bounds.width() - 75, 0, 70, kPanelRowHeight));
  // On the phone the add button and the title line take the second row of the panel: the
  // first row has no room left beside the playlist buttons.
  bool pad = height <= kPanelRowHeight;
  addToPlaylistButton_ =
      makeButton("+", pad ? Rect(70, 0, 44, kPanelRowHeight) : Rect(5, kPanelRowHeight, 44, kPanelRowHeight));
  // On the pad the title ends at width - 260, ten points before the "<<" button at width - 250. On
  // the phone it has the second row beside the add button and ends five points from the edge.
  movieFilePlayLabel_ =
      std::make_shared<platform::Label>(pad ? Rect(120, 0, bounds.width() - 380, kPanelRowHeight)
                                            : Rect(55, kPanelRowHeight, bounds.width() - 60, kPanelRowHeight));
  movieFilePlayLabel_->setTextColor(platform::Color::white());
  movieFilePlayLabel_->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  for (const auto& button : {previousButton_, nextButton_, randomButton_, repeatButton_}) {
    // Their places were counted from the right edge at the width of that moment; the flexible left
    // margin keeps that distance when the panel grows or shrinks.
    button->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin);
  }
  std::weak_ptr<DocumentViewer> weak = self();
  // Binds a button to a member function without arguments. The locked pointer holds the viewer
  // until the action returns, so an action such as dismissViewer may lead its other owners to let
  // go of it.
  auto on = [weak](const std::shared_ptr<platform::Button>& button, void (DocumentViewer::*action)()) {
    button->addTarget(platform::ControlEventTouchUpInside, [weak, action](platform::Control&) {
      if (auto viewer = weak.lock()) ((*viewer).*action)();
    });
  };
  on(dismissButton_, &DocumentViewer::dismissViewer);
  on(addToPlaylistButton_, &DocumentViewer::addToPlaylistClicked);
  on(previousButton_, &DocumentViewer::previousPressed);
  on(nextButton_, &DocumentViewer::nextPressed);
  on(randomButton_, &DocumentViewer::randomSelected);
  on(repeatButton_, &DocumentViewer::repeatSelected);
  for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{
           dismissButton_, addToPlaylistButton_, movieFilePlayLabel_, previousButton_, nextButton_, randomButton_,
           repeatButton_}) {
    playlistControl_->addSubview(v);
  }
}

void DocumentViewer::buildPlaybackPanel(Rect bounds) {
  // The height of two rows is only a beginning: layOutPlaybackPanel sets the real one from the
  // controls that show.
  playbackControls_ = std::make_shared<platform::View>(Rect(0, 0, bounds.width(), 2 * kPanelRowHeight));
  playbackControls_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
  playbackControls_->setBackgroundColor(platform::Color{0, 0, 0, 0.6});
  std::weak_ptr<DocumentViewer> weak = self();

  playButton_ = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(5, 0, 44, kPanelRowHeight));
  playButton_->setImage(playButtonImage(false));
  playButton_->addTarget(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
    if (auto viewer = weak.lock()) viewer->playPressed();
  });
  sliderContainer_ = std::make_shared<platform::View>(Rect(55, 0, bounds.width() - 60, kPanelRowHeight));
  sliderContainer_->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  // In a container 400 wide the slider ends at 230 and the time label begins at 235. The slider
  // takes up any change of width, while the label keeps its 165 points at the right.
  progressSlider_ =
      std::make_shared<PlayerProgressSlider>(Rect(0, 0, sliderContainer_->bounds().width() - 170, kPanelRowHeight));
  progressSlider_->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  timeLabel_ =
      std::make_shared<platform::Label>(Rect(sliderContainer_->bounds().width() - 165, 0, 165, kPanelRowHeight));
  timeLabel_->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin);
  timeLabel_->setTextColor(platform::Color::white());
  timeLabel_->setFontSize(13);
  sliderContainer_->addSubview(progressSlider_);
  sliderContainer_->addSubview(timeLabel_);

  // The controls of the lower rows all start at x 0. layOutPlaybackPanel gives them their places
  // and keeps only the widths set here, so a longer title needs a wider frame in this spot.
  audioButton_ = makeButton("Audio", Rect(0, 0, 60, kPanelRowHeight));
  videoButton_ = makeButton("Video", Rect(0, 0, 60, kPanelRowHeight));
  subtitleButton_ = makeButton("Subtitles", Rect(0, 0, 80, kPanelRowHeight));
  fullscreenButton_ = makeButton("Fit", Rect(0, 0, 44, kPanelRowHeight));
  contrastButton_ = makeButton("Picture", Rect(0, 0, 60, kPanelRowHeight));
  colorLabel_ = makeSliderLabel("Colour");
  gammaLabel_ = makeSliderLabel("Gamma");
  colorSlider_ = std::make_shared<platform::Slider>(Rect(0, 0, 100, kPanelRowHeight));
  gammaSlider_ = std::make_shared<platform::Slider>(Rect(0, 0, 100, kPanelRowHeight));
  for (const auto& slider : {colorSlider_, gammaSlider_}) {
    slider->setMinimumValue(0.5f);
    slider->setMaximumValue(1.5f);
    slider->setValue(1.0f);
    // Both sliders share one handler that is not told which of them moved.
    slider->addTarget(platform::ControlEventValueChanged, [weak](platform::Control&) {
      if (auto viewer = weak.lock()) viewer->pictureSettingsChanged();
    });
  }
  // Until an item plays there are no streams to choose and no picture to adjust.
  for (platform::View* v : lowerPanelControls()) v->setHidden(v != fullscreenButton_.get());
  auto picker = [weak](const std::shared_ptr<platform::Button>& button,
                       void (DocumentViewer::*action)(platform::Button&)) {
    // The cast holds because picker accepts only buttons, so the control that sends the event is
    // one.
    button->addTarget(platform::ControlEventTouchUpInside, [weak, action](platform::Control& sender) {
      if (auto viewer = weak.lock()) ((*viewer).*action)(static_cast<platform::Button&>(sender));
    });
  };
  picker(audioButton_, &DocumentViewer::audioPressed);
  picker(videoButton_, &DocumentViewer::videoPressed);
  picker(subtitleButton_, &DocumentViewer::subtitlePressed);
  fullscreenButton_->addTarget(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
    if (auto viewer = weak.lock()) viewer->fullscreenPressed();
  });
  contrastButton_->addTarget(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
    if (auto viewer = weak.lock()) viewer->pictureSettingsReset();
  });
  // A control that lowerPanelControls returns has to be in this list too; otherwise
  // layOutPlaybackPanel would leave room for something that is not on the panel.
  for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{
           playButton_, sliderContainer_, audioButton_, videoButton_, subtitleButton_, fullscreenButton_,
           contrastButton_, colorLabel_, colorSlider_, gammaLabel_, gammaSlider_}) {
    playbackControls_->addSubview(v);
  }
}

// The width is measured after the translated text is set, since its length differs between
// languages. It is rounded up with two points to spare: a text of 51.3 gives a label 54 wide.
std::shared_ptr<platform::Label> DocumentViewer::makeSliderLabel(const std::string& title) {
  auto label = std::make_shared<platform::Label>(Rect(0, 0, 0, kPanelRowHeight));
  label->setText(platform::localized(title));
  label->setTextColor(platform::Color::white());
  // As wide as its whole title.
  label->setFrame(
      Rect(0, 0, std::ceil(platform::measureText(label->text(), {label->font()}).width) + 2, kPanelRowHeight));
  return label;
}

// The order here is the order on the screen, left to right and then down. The pointers are
// borrowed from the members and are null until buildPlaybackPanel has made the controls.
std::vector<platform::View*> DocumentViewer::lowerPanelControls() const {
  return {audioButton_.get(), videoButton_.get(), subtitleButton_.get(), fullscreenButton_.get(), contrastButton_.get(),
          colorLabel_.get(),  colorSlider_.get(), gammaLabel_.get(),     gammaSlider_.get()};
}

void DocumentViewer::layOutPlaybackPanel() {
  // Below the progress row the shown stream and picture controls run left to right, on as many
  // rows as the screen's width needs, so that each one is on the screen; the panel is as high as
  // its rows and sits at the foot of the screen, under the picture's lower edge.
  const Rect bounds = view()->bounds();
  // On a screen 320 wide with every control showing, Audio starts at 5, Video at 70, Subtitles at
  // 135 and Fit at 220. Picture would run from 269 to 329, past the edge, so it opens the next row
  // at x 5 and y 88.
  double x = kPanelMargin, y = kPanelRowHeight;
  for (platform::View* v : lowerPanelControls()) {
    // Hidden controls take no room, so the rows have to be laid out again after one is shown or
    // hidden, as movieStarted does.
    if (v->isHidden()) continue;
    double width = v->frame().width();
    // The first half of the test lets a control wider than the screen stay on a row it has to
    // itself, instead of leaving an empty row above it.
    if (x > kPanelMargin && x + width > bounds.width()) {
      x = kPanelMargin;
      y += kPanelRowHeight;
    }
    v->setFrame(Rect(x, y, width, kPanelRowHeight));
    x += width + kPanelMargin;
  }
  // x is still at the margin only when no control shows, and then the progress row alone counts:
  // 44 points. One row of controls makes it 88, two rows 132.
  double height = x > kPanelMargin ? y + kPanelRowHeight : y;
  playbackControls_->setFrame(Rect(0, bounds.height() - height, bounds.width(), height));
}

void DocumentViewer::viewDidLoad() {
  adjustControls();
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<DocumentViewer> weak = self();
  observers_.push_back(
      center.addObserver(kMPMoviePlayerPlaybackStateDidChangeNotification, [weak](const platform::Notification& n) {
        // The platform's player, inside the current wrapper, posts it,
        // also from inside play or pause: the button follows on the
        // next turn of the run loop, as a report of the player.
        auto viewer = weak.lock();
        auto* wrapper = viewer ? dynamic_cast<MPMoviePlayerController2*>(viewer->playerController_.get()) : nullptr;
        // Reports from a platform player that is no longer the current one, or that come while the
        // media engine plays, end here.
        if (!wrapper || n.object != wrapper->player().get()) return;
        platform::RunLoop::main().performOnMainThread([weak, wrapper] {
          auto later = weak.lock();
          // wrapper is only compared and not used, because the player may have been replaced and
          // freed before this turn of the run loop. The comparison drops a report about a player
          // that has gone.
          if (later && later->playerController_.get() == wrapper) {
            later->updatePlayButton();
          }
        });
      }));
  observers_.push_back(
      center.addObserver(platform::UIScreenDidConnectNotification, [weak](const platform::Notification&) {
        if (auto viewer = weak.lock()) viewer->handleScreenConnectNotification();
      }));
  observers_.push_back(
      center.addObserver(platform::UIScreenDidDisconnectNotification, [weak](const platform::Notification&) {
        if (auto viewer = weak.lock()) viewer->handleScreenDisconnectNotification();
      }));
  // A screen that was attached before the observers were added sends them no notification, so it
  // is taken up by hand.
  if (platform::Screen::screens().size() > 1) handleScreenConnectNotification();
  updatePreviousNextButtons();
  updateRepeatRandomStatus();
}

void DocumentViewer::insertBelowPanels(const std::shared_ptr<platform::View>& view) {
  // Pictures and subtitles take no touches: a touch on them is the screen's, which shows or
  // hides the panels.
  view->setUserInteractionEnabled(false);
  // The view lands directly beneath the playlist panel and therefore above whatever was inserted
  // there earlier; showFailure counts on this to bring its message over a player's picture.
  this->view()->insertSubviewBelowSubview(view, playlistControl_.get());
}

void DocumentViewer::postPlayerMoved() {
  platform::NotificationCenter::defaultCenter().post(kPlaylistPlayerMovedNotification, this);
}

// ---- Ways into playback ----

void DocumentViewer::playFile(const std::string& item) {
  // Calling view() makes sure that the views exist, since showPanels and play work on controls
  // that loadView creates.
  view();
  // Failures and direction of an earlier run must not count against this one; skipUnplayable reads
  // both.
  unplayedInARow_ = 0;
  movingForward_ = true;
  // The playlist is kept and only marked as not playing, so that playNext and playPrevious can
  // still go on from it.
  if (playList_) playList_->setIsPlaying(false);
  currentFileToPlay_ = item;
  showPanels();
  play();
}

void DocumentViewer::playPlayList(const std::shared_ptr<PlaylistProvider>& playlist) {
  view();
  unplayedInARow_ = 0;
  movingForward_ = true;
  playList_ = playlist;
  if (playList_) playList_->setIsPlaying(true);
  // A null playlist is accepted: there is then no item, and play() only takes down what was
  // showing.
  currentFileToPlay_ = playList_ ? playList_->currentItem() : std::nullopt;
  showPanels();
  play();
}

// Neither this nor playPrevious touches unplayedInARow_ or movingForward_. skipUnplayable calls
// them between failures, and a reset here would let a playlist of unplayable entries go round
// without end.
void DocumentViewer::playNext() { playMovedTo(&PlaylistProvider::moveNext); }

void DocumentViewer::playPrevious() { playMovedTo(&PlaylistProvider::movePrevious); }

void DocumentViewer::playMovedTo(std::optional<std::string> (PlaylistProvider::*move)()) {
  if (!playList_) return;
  if (playerController_ && playerController_->isPlaying()) playerController_->stop();
  currentFileToPlay_ = ((*playList_).*move)();
  // When the move gave no item, play() sets this back to false.
  playList_->setIsPlaying(true);
  play();
}

bool DocumentViewer::isPlaying() const { return playerController_ && playerController_->isPlaying(); }

// The ways into playback meet here. It first takes down whatever was showing, so it can be called
// in any state, and then starts currentFileToPlay_ in the display that playerDisplayFor picks for
// the lower-cased name. Callers set the item before the call.
void DocumentViewer::play() {
  view();
  if (subtitleLabel_) subtitleLabel_->setHidden(true);
  if (playerView_) {
    playerView_->removeFromSuperview();
    playerView_.reset();
  }
  if (playerController_) {
    // Stopped before it is let go, because another owner may still hold the player and dropping
    // this reference alone would not silence it.
    playerController_->stop();
    playerController_.reset();
  }
  dropPictureView();
  webviewer_->setHidden(true);
  messageLabel_->setHidden(true);
  titleHiddenByPause_ = false;
  lastTouch_ = platform::Clock::now();
  // The new number outdates work begun for earlier items: document pages being made and previews
  // waiting to be saved carry the number they started with and give up when it differs.
  ++*documentShowings_;
  // With no URL noted, a late callback of the previous document's load is ignored.
  documentLoadURL_.clear();
  updatePreviousNextButtons();
  updateRepeatRandomStatus();
  // No item, as when the playlist has nothing further to give, leaves the screen cleared and posts
  // no notification.
  if (!currentFileToPlay_) {
    if (playList_) playList_->setIsPlaying(false);
    return;
  }
  const std::string item = *currentFileToPlay_;
  // An item is an absolute path or a URL, and only a path can be looked up on the disk and
  // previewed.
  if (item.starts_with("/")) {
    std::error_code ec;
    if (!fs::exists(item, ec)) {
      skipUnplayable();
      return;
    }
    BackgroundPreviewer::generatePreviewInBackground(item);
  }
  // Used only for matching endings. The item itself keeps its case, since file names can differ by
  // case alone.
  const std::string lower = platform::text::toLower(item);
  // Hidden for every item that gets this far, so that the cover and text of an earlier MP3 do not
  // stay behind a film; showMp3Tags shows them again.
  albumImage_->setHidden(true);
  albumMetaInfo_->setHidden(true);
  if (lower.ends_with(".mp3")) showMp3Tags(item);
  const std::string name = lastPathComponent(item);
  switch (playerDisplayFor(lower)) {
    case PlayerDisplay::MoviePlayer: playInMoviePlayer(item, name); break;
    case PlayerDisplay::Document: showDocument(item, name); break;
    case PlayerDisplay::MediaEngine: playInMediaEngine(item, name); break;
  }
  postPlayerMoved();
}

void DocumentViewer::skipUnplayable() {
  // Inside a playlist the entry beyond is tried a moment later, on the way the person went; a
  // playlist none of whose entries plays stops after one full pass instead of skipping for ever.
  if (!playList_) return;
  // In a playlist of three, the first and second failure in a row each lead to a skip, and the
  // third stops. An empty list stops at the first, since 1 >= 0.
  if (++unplayedInARow_ >= static_cast<int>(playList_->itemList().size())) {
    unplayedInARow_ = 0;
    playList_->setIsPlaying(false);
    showFailure(platform::localized("Nothing in this playlist can be played"));
    return;
  }
  std::weak_ptr<DocumentViewer> weak = self();
  // Going through the timer also keeps the call stack flat: a direct call would run from play()
  // into here and back again for each missing file in turn.
  unplayableSkip_.start(kMissingFileSkipDelay, false, [weak] {
    auto viewer = weak.lock();
    if (!viewer) return;
    // The direction is read when the timer fires and not when it was started, so a change made in
    // between counts.
    if (viewer->movingForward_) {
      viewer->playNext();
    } else {
      viewer->playPrevious();
    }
  });
}

// Ends the waiting and puts the text both in the panel's title line and in the middle of the
// screen. The message stays until play() hides it for the next item.
void DocumentViewer::showFailure(const std::string& text) {
  movieWaitIndicator_->stopAnimating();
  movieWaitIndicator_->setHidden(true);
  webviewer_->setHidden(true);
  movieFilePlayLabel_->setText(text);
  messageLabel_->setText(text);
  messageLabel_->setHidden(false);
  // Over a player's picture, under the panels.
  messageLabel_->removeFromSuperview();
  insertBelowPanels(messageLabel_);
}

void DocumentViewer::showMp3Tags(const std::string& item) {
  Mp3Tags tags = mp3Tags(platform::readCommonMetadata(item));
  // Tags without artwork, or artwork that gives no image, leave this null, and the music note is
  // shown instead.
  auto artwork = tags.artwork ? platform::Image::withData(*tags.artwork) : nullptr;
  albumImage_->setImage(artwork ? artwork : platform::Image::named("music_note.png"));
  albumImage_->setHidden(false);
  albumMetaInfo_->setText(tags.text);
  albumMetaInfo_->setHidden(false);
}

void DocumentViewer::playInMoviePlayer(const std::string& item, const std::string& name) {
  webviewer_->setHidden(true);
  movieWaitIndicator_->startAnimating();
  movieWaitIndicator_->setHidden(false);
  // showDocument makes the panel transparent and deaf to touches, so both settings have to be put
  // back here.
  playbackControls_->setAlpha(1.0);
  playbackControls_->setUserInteractionEnabled(true);
  progressSlider_->setHidden(false);
  timeLabel_->setHidden(false);
  // Of the lower controls only the Fit button is left out of this list; with it alone showing, the
  // panel comes to two rows, 88 points.
  for (platform::View* v : std::initializer_list<platform::View*>{
           audioButton_.get(), subtitleButton_.get(), videoButton_.get(), contrastButton_.get(), colorLabel_.get(),
           colorSlider_.get(), gammaLabel_.get(), gammaSlider_.get()}) {
    v->setHidden(true);
  }
  layOutPlaybackPanel();
  movieFilePlayLabel_->setText(fill("Playing %@", name));
  movieFilePlayLabel_->setHidden(false);

  auto player = MPMoviePlayerController2::create(item.starts_with("/") ? fileURL(item) : item);
  player->setDelegate(self());
  // Mode 0 shows the whole picture; any other value fills the view.
  player->setScalingMode(viewMode_ == 0 ? platform::MovieScalingMode::AspectFit
                                        : platform::MovieScalingMode::AspectFill);
  // The player has to be the current one before play() is called, because it can report a change
  // of state from inside that call and the observer in viewDidLoad drops reports of other players.
  playerController_ = player;
  playerView_ = player->view();
  playerView_->setFrame(Rect(0, 0, view()->bounds().width(), view()->bounds().height()));
  playerView_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  playerView_->setUserInteractionEnabled(false);
  // With a second screen attached, the picture goes there at that screen's size, while the panels
  // stay on this one.
  if (secondWindow_) {
    playerView_->setFrame(secondWindow_->screen()->bounds());
    secondWindow_->addSubview(playerView_);
  } else {
    insertBelowPanels(playerView_);
  }
  player->play();
  // Started at once here, whereas for the media engine it waits for movieStarted.
  startProgressTimer();
}

void DocumentViewer::showDocument(const std::string& item, const std::string& name) {
  // The web view stays hidden until the document has loaded, so the previous page never shows
  // in its place.
  webviewer_->setDelegate(this);
  layOutDocumentView();
  const DocumentDisplay display = documentDisplayFor(platform::text::toLower(item));
  // An item that is not a local path goes straight to the web view whatever its ending, because
  // makeDocumentPage works on files of the disk.
  if (!item.starts_with("/") || display == DocumentDisplay::WebPage) {
    const std::string url = item.starts_with("/") ? fileURL(item) : item;
    // loadDocument runs the function before it returns, so a bare this is enough in the capture.
    loadDocument(url, [this, url] { webviewer_->loadRequest(platform::URLRequest{.url = url}); });
  } else {
    // Reading the file, drawing its pages or its picture: off the main thread, and only the
    // newest document shown gets its page.
    if (!documentMaker_) documentMaker_ = std::make_unique<platform::SerialQueue>();
    std::weak_ptr<DocumentViewer> weak = self();
    const int showing = documentShowings_->load();
    // The job shares ownership of the counter, so it can go on asking from its own thread even
    // after the viewer has gone.
    auto wanted = [showings = documentShowings_, showing] { return showings->load() == showing; };
    documentMaker_->async([weak, item, name, display, showing, wanted] {
      // A job that waited behind a slow one may be out of date before it begins; this test spares
      // it reading the file.
      if (!wanted()) return;
      auto page = std::make_shared<DocumentPage>(makeDocumentPage(item, display, wanted));
      platform::RunLoop::main().performOnMainThread([weak, page, name, showing] {
        auto viewer = weak.lock();
        // Tested again on the main thread, since another item may have been started after the page
        // was finished. It also assures showDocumentPage, which reads currentFileToPlay_, that the
        // item is still the one the page was made from.
        if (viewer && viewer->documentShowings_->load() == showing) viewer->showDocumentPage(*page, name);
      });
    });
  }
  movieWaitIndicator_->startAnimating();
  movieWaitIndicator_->setHidden(false);
  playlistControl_->setHidden(false);
  // The panel is made transparent and not hidden, so touches are switched off with it to keep
  // unseen controls from taking them.
  playbackControls_->setAlpha(0);
  playbackControls_->setUserInteractionEnabled(false);
  for (platform::View* v : std::initializer_list<platform::View*>{
           progressSlider_.get(), timeLabel_.get(), contrastButton_.get(), colorLabel_.get(), colorSlider_.get(),
           gammaLabel_.get(), gammaSlider_.get()}) {
    v->setHidden(true);
  }
  movieFilePlayLabel_->setText(fill("Showing %@", name));
  movieFilePlayLabel_->setHidden(false);
}

void DocumentViewer::showDocumentPage(const DocumentPage& page, const std::string& name) {
  switch (page.kind) {
    case DocumentPage::Kind::File: {
      const std::string url = fileURL(*currentFileToPlay_);
      loadDocument(url, [this, url] { webviewer_->loadRequest(platform::URLRequest{.url = url}); });
      break;
    }
    case DocumentPage::Kind::Made:
      // webViewDidFinishLoad recognises the document by the URL of the web view's request, so a
      // page loaded from a string is noted under about:blank.
      loadDocument("about:blank", [this, html = page.html] { webviewer_->loadHTMLString(html, ""); });
      break;
    // Only the message is shown: unlike a film that fails, a document that cannot be shown does
    // not move the playlist on.
    case DocumentPage::Kind::CannotShow: showFailure(fill("%@ cannot be shown", name)); break;
  }
}

void DocumentViewer::loadDocument(const std::string& url, const std::function<void()>& load) {
  // Noted before the load begins, so that a callback arriving from inside load() already finds its
  // URL.
  documentLoadURL_ = url;
  load();
}

void DocumentViewer::layOutDocumentView() {
  const double top = playlistControl_->frame().maxY();
  // The page begins below the playlist panel: in a view 600 high with a panel of 88 it gets y 88
  // and height 512. The maximum keeps the height from going below zero when the view is lower than
  // the panel.
  webviewer_->setFrame(Rect(0, top, view()->bounds().width(), std::max(0.0, view()->bounds().height() - top)));
}

void DocumentViewer::playInMediaEngine(const std::string& item, const std::string& name) {
  movieWaitIndicator_->startAnimating();
  movieWaitIndicator_->setHidden(false);
  webviewer_->setHidden(true);
  playbackControls_->setAlpha(1.0);
  playbackControls_->setUserInteractionEnabled(true);
  progressSlider_->setHidden(false);
  timeLabel_->setHidden(false);
  for (platform::View* v :
       std::initializer_list<platform::View*>{audioButton_.get(), subtitleButton_.get(), videoButton_.get()}) {
    // How many streams there are is known only once the engine has opened the item; movieStarted
    // then shows the buttons that are needed.
    v->setHidden(true);
  }
  movieFilePlayLabel_->setText(fill("Playing %@", name));
  movieFilePlayLabel_->setHidden(false);
  const bool slow = YUVRGBGLView::slowDevice();
  for (platform::View* v : std::initializer_list<platform::View*>{
           contrastButton_.get(), colorLabel_.get(), colorSlider_.get(), gammaLabel_.get(), gammaSlider_.get()}) {
    // A slow device is not offered the picture adjustments at all.
    v->setHidden(slow);
  }
  layOutPlaybackPanel();
  // The choices made for the previous item do not carry over. Streams count from 0, and -1 means
  // none, as in enterBackground.
  currentAudioStream_ = 0;
  currentVideoStream_ = 0;
  currentSubtitleStream_ = -1;
  auto engine = MovieDecoder2::create();
  engine->setFilePath(item);
  engine->setDelegate(self());
  // Set before play(), because movieStarted finds the engine through this member and
  // playbackFinished ignores a player that is not held here.
  playerController_ = engine;
  engine->play();
}

// ---- Document preview ----

void DocumentViewer::webViewDidFinishLoad(platform::WebView& webView) {
  // Only the load of the document shown now counts: a page of the one before may end late.
  if (documentLoadURL_.empty() || webView.request().url != documentLoadURL_) return;
  // Cleared at once, so that a further finish or failure reported for the same URL does nothing.
  documentLoadURL_.clear();
  // There is an item here: a URL is noted only while a document is shown, and play() clears it
  // whenever the item changes.
  const std::string& item = *currentFileToPlay_;
  if (item.starts_with("/")) {
    std::error_code ec;
    std::string preview = CommonUtils::previewFilename(item);
    // A preview already on the disk is kept. The looks for a new one count from 0.
    if (!fs::exists(preview, ec)) saveDocumentPreview(documentShowings_->load(), preview, 0);
  }
  webviewer_->setHidden(false);
  movieWaitIndicator_->stopAnimating();
  movieWaitIndicator_->setHidden(true);
}

void DocumentViewer::saveDocumentPreview(int showing, const std::string& preview, int looks) {
  // Another document is shown meanwhile.
  if (showing != documentShowings_->load()) return;
  // The picture the page last painted, once it is of this document (until then the view keeps
  // the one before): asking the web engine for a fresh one would hold the main thread for as
  // long as the engine takes with a large page.
  const platform::RGBAImage& picture = webviewer_->pagePicture();
  if (!webviewer_->pagePictureIsOfCurrentDocument()) {
    // The looks are numbered from 0 up to kPreviewLooks, so a page that does not get painted is
    // looked at kPreviewLooks + 1 times and then goes without a preview.
    if (looks >= kPreviewLooks) return;
    std::weak_ptr<DocumentViewer> weak = self();
    platform::RunLoop::main().performAfterDelay(kPreviewLookInterval, [weak, showing, preview, looks] {
      if (auto viewer = weak.lock()) viewer->saveDocumentPreview(showing, preview, looks + 1);
    });
    return;
  }
  if (!previewWriter_) previewWriter_ = std::make_unique<platform::SerialQueue>();
  // picture refers to the web view's own image, but the capture copies it, so the writer's thread
  // has its own while the view goes on painting.
  previewWriter_->async([picture, preview] { writeDocumentPreview(picture, preview, kDocumentPreviewQuality); });
}

void DocumentViewer::webViewDidFailLoadWithError(platform::WebView& webView, const platform::WebError&) {
  // The same test as for a finished load: the failure of an earlier document must not end the
  // waiting for the present one.
  if (documentLoadURL_.empty() || webView.request().url != documentLoadURL_) return;
  documentLoadURL_.clear();
  movieWaitIndicator_->stopAnimating();
  movieWaitIndicator_->setHidden(true);
}

// ---- Player callbacks ----

MovieDecoder2* DocumentViewer::engine() const { return dynamic_cast<MovieDecoder2*>(playerController_.get()); }

void DocumentViewer::movieStarted(QMControlProtocol&) {
  MovieDecoder2* decoder = engine();
  // Null while the platform's player is the current one; playInMoviePlayer has already started the
  // timer for that.
  if (!decoder) return;
  startProgressTimer();
  // Each of the three buttons shows from two streams of its kind upwards: two audio streams and
  // one video stream show Audio but not Video.
  audioButton_->setHidden(decoder->audioStreams().size() <= 1);
  videoButton_->setHidden(decoder->videoStreams().size() <= 1);
  subtitleButton_->setHidden(decoder->subtitleStreams().size() <= 1);
  layOutPlaybackPanel();
  updatePlayButton();
}

void DocumentViewer::updateDuration(QMControlProtocol& player) {
  recreateSlider();
  progressSlider_->setMinimumValue(0);
  // The maximum also serves as the item's length: playbackFinished moves the slider there and
  // compares it with kSignificantDuration.
  progressSlider_->setMaximumValue(static_cast<float>(player.duration()));
}

bool DocumentViewer::itemPlayed(QMControlProtocol& player) const {
  // The platform's player knows whether it ended in an error. The media engine counts as having
  // played when there is a picture view or its time has gone past 0, which covers sound without a
  // picture.
  if (auto* wrapper = dynamic_cast<MPMoviePlayerController2*>(&player)) return !wrapper->endedInError();
  return yuvrgbGLView_ != nullptr || player.currentPlaybackTime() > 0;
}

void DocumentViewer::playbackFinished(QMControlProtocol& player) {
  // A player that has been replaced may still report its end; acting on it would move on from the
  // item that has just started.
  if (&player != playerController_.get()) return;
  const bool played = itemPlayed(player);
  progressSlider_->setValue(progressSlider_->maximumValue());
  updatePlayButton();
  if (progressSlider_->maximumValue() > kSignificantDuration) Nelvora::userDidSignificantEvent(true);
  if (!played) {
    showFailure(fill("%@ cannot be played", lastPathComponent(*currentFileToPlay_)));
    // Called after showFailure, because at the end of a full pass it puts the message about the
    // whole playlist in place of this one.
    skipUnplayable();
    return;
  }
  // One item that played ends the run of failures, and from here the playlist goes forward even if
  // the person had been going back.
  unplayedInARow_ = 0;
  movingForward_ = true;
  if (!playList_) return;
  playList_->setIsPlaying(false);
  currentFileToPlay_ = playList_->moveNext();
  playList_->setIsPlaying(true);
  // play() lets go of the current player, so the object behind player may be gone afterwards and
  // must not be used past this call.
  play();
}

// ---- Lifecycle ----

void DocumentViewer::enterForeground() {
  view();
  dropPictureView();
  // enterBackground passes -1 straight to the engine and leaves these two members alone, so the
  // streams chosen before come back.
  if (isPlaying() && engine()) restartEngineWithStreams(currentVideoStream_, currentSubtitleStream_);
  // Back on the screen, the panels show (hidden or faded) for their full while.
  lastTouch_ = platform::Clock::now();
  showPanels();
}

void DocumentViewer::enterBackground() {
  // Without a video and a subtitle stream the engine has no pictures to prepare while nothing
  // shows them.
  dropPictureView();
  // The media engine goes on as sound only; the platform player keeps playing unchanged.
  if (isPlaying() && engine()) restartEngineWithStreams(-1, -1);
}

// Only for when engine() gives a decoder, which is used here without a test; both callers ask
// first. The three streams are set before restart(), so that it starts with the new choice.
void DocumentViewer::restartEngineWithStreams(int movieStream, int subtitleStream) {
  MovieDecoder2* decoder = engine();
  decoder->setCurrentAudioStream(currentAudioStream_);
  decoder->setCurrentMovieStream(movieStream);
  decoder->setCurrentSubtitleStream(subtitleStream);
  decoder->restart();
}

void DocumentViewer::dismissViewer() {
  // Leaving the screen is treated like going to the background, so an item in the media engine
  // plays on as sound after the viewer is dismissed.
  enterBackground();
  if (delegate_) delegate_->viewerDismissed();
  postPlayerMoved();
}

void DocumentViewer::addToPlaylistClicked() {
  if (delegate_) delegate_->addToPlaylist(*addToPlaylistButton_);
}

void DocumentViewer::touchesBegan() {
  // While a document is shown there is no player, and a touch leaves the panels as they are.
  if (playerController_) toggleControls();
}

void DocumentViewer::pointerMoved() {
  lastTouch_ = platform::Clock::now();
  // Movement only brings the panels up and does not hide them, unlike a touch, which toggles them.
  if (playerController_ && !panelsShown()) showPanels();
}

void DocumentViewer::startProgressTimer() {
  std::weak_ptr<DocumentViewer> weak = self();
  // The viewer owns the timer, so a shared_ptr captured here would keep the viewer alive for as
  // long as the timer repeats.
  playbackProgressTimer_.start(kProgressInterval, true, [weak] {
    if (auto viewer = weak.lock()) viewer->updatePlaybackProgress();
  });
}

void DocumentViewer::stopProgressTimer() { playbackProgressTimer_.stop(); }

}  // namespace tandor
