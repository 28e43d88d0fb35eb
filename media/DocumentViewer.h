#pragma once
// The file manager's player tab: one long-lived screen that shows one item at a time (a local
// path beginning "/" or an address) in one of three displays chosen by its suffix: the
// platform's movie player (".mp4" family), the web view (documents), or the media engine,
// whose pictures it shows in a YUV view and whose subtitle lines in a label. It plays single
// items or walks a playlist, shows the tags and artwork of MP3 files, asks for a preview of
// every local file it opens, and reports to the file manager through its delegate.
//
// DocumentViewer.cpp holds the views and the way into playback (play and the player
// callbacks); DocumentViewerControls.cpp the progress slider, buttons and panels;
// DocumentViewerPictures.cpp the picture view, subtitles, pickers and the external screen.
// Main thread only.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/playlists/PlaylistProvider.h"
#include "media/DocumentPage.h"
#include "media/DocumentViewerDelegate.h"
#include "media/SimpleSelector.h"
#include "media/engine/MoviePlayerDisplayProtocol.h"
#include "media/engine/QMControlProtocol.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrubbingSlider.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

namespace tandor {

class MovieDecoder2;
class MPMoviePlayerController2;
class YUVRGBGLView;

// Posted (object: the player screen) when what plays or its state changes.
inline constexpr const char* kPlaylistPlayerMovedNotification = "PlaylistPlayerMoved";

class DocumentViewer : public platform::ViewController,
                       public MoviePlayerDisplayProtocol,
                       public SimpleSelectorProtocol,
                       public platform::WebViewDelegate {
 public:
  static constexpr double kProgressInterval = 1.0;
  static constexpr double kMissingFileSkipDelay = 0.01;
  // A finished item longer than this counts as a significant event for the rating prompt.
  static constexpr double kSignificantDuration = 120.0;
  static constexpr double kDocumentPreviewQuality = 0.1;
  // How often, and how long apart, a loaded document is looked at for its first painted picture.
  static constexpr int kPreviewLooks = 40;
  static constexpr double kPreviewLookInterval = 0.25;
  // How long after the person last touched the screen (or an item began) the panels over a
  // playing picture fade.
  static constexpr double kControlsHideDelay = 4.0;
  enum StreamPicker { kPickingVideo = 1, kPickingAudio = 2, kPickingSubtitles = 3 };

  // "DocumentViewer" on the tablet, "DocumentVieweriPhone" on the phone.
  static std::shared_ptr<DocumentViewer> create();
  ~DocumentViewer() override;

  void setDelegate(DocumentViewerDelegate* delegate) { delegate_ = delegate; }

  // An address or path outside any playlist walk; the playlist stays for previous and next.
  void playFile(const std::string& item);
  void playPlayList(const std::shared_ptr<PlaylistProvider>& playlist);
  void playNext();
  void playPrevious();
  void play();
  bool isPlaying() const;
  void enterForeground();
  void enterBackground();
  void dismissViewer();
  void addToPlaylistClicked();

  // MoviePlayerDisplayProtocol.
  std::shared_ptr<YUVRGBGLView> getGLView() override;
  void showSubtitle(const std::vector<std::string>& lines) override;
  void movieStarted(QMControlProtocol& player) override;
  void updateDuration(QMControlProtocol& player) override;
  void playbackFinished(QMControlProtocol& player) override;

  // The web view's reports.
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::WebView& webView, const platform::WebError& error) override;

  // Controls.
  void playPressed();
  void nextPressed();
  void previousPressed();
  void randomSelected();
  void repeatSelected();
  void audioPressed(platform::Button& sender);
  void videoPressed(platform::Button& sender);
  void subtitlePressed(platform::Button& sender);
  void pictureSettingsChanged();
  // The "Picture" button: colour and gamma back to their start.
  void pictureSettingsReset();
  void fullscreenPressed();
  void sliderMovingStarted();
  void sliderMoving();
  void sliderMoved();
  void hideControls();
  void playMovie();
  void pauseMovie();
  void toggleControls();
  void updatePlayButton();
  void updatePlaybackProgress();
  void updatePreviousNextButtons();
  void updateRepeatRandomStatus();
  void recreateSlider();
  void adjustControls();
  void simpleSelectorItemSelected(int row) override;
  void handleScreenConnectNotification();
  void handleScreenDisconnectNotification();
  // A touch on the screen outside the controls: with a player, the panels show or hide.
  void touchesBegan();
  // The desktop's pointer moved over the screen with no button held: with a player, panels that
  // faded or were hidden show again, as a tap brings them back, and stand for another while.
  void pointerMoved();

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }
  void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;

  // State.
  QMControlProtocol* playerController() const { return playerController_.get(); }
  const std::optional<std::string>& currentFileToPlay() const { return currentFileToPlay_; }
  const std::shared_ptr<PlaylistProvider>& playList() const { return playList_; }
  int currentAudioStream() const { return currentAudioStream_; }
  int currentVideoStream() const { return currentVideoStream_; }
  int currentSubtitleStream() const { return currentSubtitleStream_; }
  int viewMode() const { return viewMode_; }
  int selectingStream() const { return selectingStream_; }
  bool sliderUpdating() const { return sliderUpdating_; }
  platform::View* playerView() const { return playerView_.get(); }
  const std::shared_ptr<YUVRGBGLView>& yuvrgbGLView() const { return yuvrgbGLView_; }
  platform::Label* subtitleLabel() const { return subtitleLabel_.get(); }
  platform::Window* secondWindow() const { return secondWindow_.get(); }
  const std::shared_ptr<SimpleSelector>& simpleSelector() const { return simpleSelector_; }
  platform::PopoverController* audiovideoController() const { return audiovideoController_.get(); }

  // Outlets.
  platform::View* playbackControls() const { return playbackControls_.get(); }
  platform::View* playlistControl() const { return playlistControl_.get(); }
  platform::Label* movieFilePlayLabel() const { return movieFilePlayLabel_.get(); }
  // Says in place of the page or picture that the item cannot be shown or played.
  platform::Label* messageLabel() const { return messageLabel_.get(); }
  platform::ActivityIndicatorView* movieWaitIndicator() const { return movieWaitIndicator_.get(); }
  platform::ImageView* albumImage() const { return albumImage_.get(); }
  platform::Label* albumMetaInfo() const { return albumMetaInfo_.get(); }
  platform::ScrubbingSlider* progressSlider() const { return progressSlider_.get(); }
  platform::Label* timeLabel() const { return timeLabel_.get(); }
  platform::Button* playButton() const { return playButton_.get(); }
  platform::Button* audioButton() const { return audioButton_.get(); }
  platform::Button* videoButton() const { return videoButton_.get(); }
  platform::Button* subtitleButton() const { return subtitleButton_.get(); }
  platform::Button* previousButton() const { return previousButton_.get(); }
  platform::Button* nextButton() const { return nextButton_.get(); }
  platform::Button* randomButton() const { return randomButton_.get(); }
  platform::Button* repeatButton() const { return repeatButton_.get(); }
  platform::Button* contrastButton() const { return contrastButton_.get(); }
  platform::Button* fullscreenButton() const { return fullscreenButton_.get(); }
  platform::Button* addToPlaylistButton() const { return addToPlaylistButton_.get(); }
  platform::Button* dismissButton() const { return dismissButton_.get(); }
  platform::Label* colorLabel() const { return colorLabel_.get(); }
  platform::Slider* colorSlider() const { return colorSlider_.get(); }
  platform::Slider* gammaSlider() const { return gammaSlider_.get(); }
  platform::View* sliderContainer() const { return sliderContainer_.get(); }
  platform::WebView* webviewer() const { return webviewer_.get(); }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  // The play or pause picture, light on the dark panel of the controls.
  static std::shared_ptr<platform::Image> playButtonImage(bool playing);
  DocumentViewer();
  std::shared_ptr<DocumentViewer> self();
  // Writes the preview of the document shown from the picture its page painted, on the preview
  // writer's thread; until the page has painted the document, it looks again a little later,
  // and gives up when another document is shown (no preview rather than another one's).
  void saveDocumentPreview(int showing, const std::string& preview, int looks);
  // The steps of play for each display.
  void showMp3Tags(const std::string& path);
  void playInMoviePlayer(const std::string& item, const std::string& name);
  void showDocument(const std::string& item, const std::string& name);
  // A local document's page, made off the main thread, once it is ready.
  void showDocumentPage(const DocumentPage& page, const std::string& name);
  void loadDocument(const std::string& url, const std::function<void()>& load);
  // Below the playlist panel, so that the top of a document is not under it.
  void layOutDocumentView();
  void layOutPlaybackPanel();
  // The playback panel's controls below its progress row, in the order they are laid out.
  std::vector<platform::View*> lowerPanelControls() const;
  static std::shared_ptr<platform::Label> makeSliderLabel(const std::string& title);
  // Stops the wait indicator and says `text` in the title line and in place of the picture.
  void showFailure(const std::string& text);
  // The item that `player` finished showed a picture or played some sound.
  bool itemPlayed(QMControlProtocol& player) const;
  void playInMediaEngine(const std::string& item, const std::string& name);
  // A local item that does not exist or cannot play: inside a playlist the entry beyond it in
  // the direction the person last moved is tried 0.01 s later, until every entry failed in a row.
  void skipUnplayable();
  // Stops the player and plays where the playlist moved to.
  void playMovedTo(std::optional<std::string> (PlaylistProvider::*move)());
  // The playlist panel, the playback panel and the title line.
  void showPanels(bool show = true);
  // The panels show (neither hidden nor faded out).
  bool panelsShown() const;
  // Fades the panels (hideControls) once they have stood over a playing picture untouched for
  // kControlsHideDelay; looked at with the playback progress.
  void hideControlsWhenIdle();
  // A player shows a picture that the panels cover (not a song's cover or a document).
  bool showsMoviePicture() const;
  void startProgressTimer();
  void stopProgressTimer();
  // Drops the picture view and the subtitle label; the next picture recreates them.
  void dropPictureView();
  // The area pictures are laid out in: the external screen's bounds, else this screen's.
  platform::Rect pictureArea();
  // The media engine, when it is the current player.
  MovieDecoder2* engine() const;
  // Gives the engine the chosen streams and restarts it.
  void restartEngineWithStreams(int movieStream, int subtitleStream);
  void openPicker(StreamPicker picker, platform::Button& sender);
  void insertBelowPanels(const std::shared_ptr<platform::View>& view);
  void postPlayerMoved();
  void buildPlaylistPanel(platform::Rect bounds, double height);
  void buildPlaybackPanel(platform::Rect bounds);

  DocumentViewerDelegate* delegate_ = nullptr;
  std::shared_ptr<QMControlProtocol> playerController_;
  std::shared_ptr<platform::View> playerView_;
  std::shared_ptr<YUVRGBGLView> yuvrgbGLView_;
  std::shared_ptr<platform::Label> subtitleLabel_;
  std::shared_ptr<PlaylistProvider> playList_;
  std::optional<std::string> currentFileToPlay_;
  int currentAudioStream_ = 0;
  int currentVideoStream_ = 0;
  int currentSubtitleStream_ = -1;
  int viewMode_ = 0;
  platform::TimerHandle playbackProgressTimer_;
  std::shared_ptr<platform::Window> secondWindow_;
  std::shared_ptr<SimpleSelector> simpleSelector_;
  std::shared_ptr<platform::PopoverController> audiovideoController_;
  platform::TimerHandle unplayableSkip_;
  int unplayedInARow_ = 0;
  bool movingForward_ = true;
  bool titleHiddenByPause_ = false;
  platform::TimePoint lastTouch_;
  // Rises with every item shown: older pages and previews are dropped, and a page being made
  // for an older one (on the page maker's thread, which reads it too) stops.
  std::shared_ptr<std::atomic<int>> documentShowings_ = std::make_shared<std::atomic<int>>(0);
  std::string documentLoadURL_;  // the load that brings the document shown, until it finished
  bool sliderUpdating_ = false;
  int selectingStream_ = 0;
  std::vector<platform::ObserverToken> observers_;

  std::shared_ptr<platform::View> playbackControls_, playlistControl_, sliderContainer_;
  std::shared_ptr<platform::Label> movieFilePlayLabel_, albumMetaInfo_, timeLabel_, colorLabel_, gammaLabel_,
      messageLabel_;
  std::shared_ptr<platform::ActivityIndicatorView> movieWaitIndicator_;
  std::shared_ptr<platform::ImageView> albumImage_;
  std::shared_ptr<platform::ScrubbingSlider> progressSlider_;
  std::shared_ptr<platform::Slider> colorSlider_, gammaSlider_;
  std::shared_ptr<platform::Button> playButton_, audioButton_, videoButton_, subtitleButton_, previousButton_,
      nextButton_, randomButton_, repeatButton_, contrastButton_, fullscreenButton_, addToPlaylistButton_,
      dismissButton_;
  std::shared_ptr<platform::WebView> webviewer_;
  std::unique_ptr<platform::SerialQueue> previewWriter_;
  std::unique_ptr<platform::SerialQueue> documentMaker_;
};

}  // namespace tandor
