#pragma once
// The file manager: a screen with six tabs -- the browser's own view (0), Downloads (1),
// Documents (2), Playlists (3), the player (4) and Network (5) -- and the hub of the files
// subsystem. It owns the list sources, makes a tab's list screen the first time the tab shows,
// receives every tap, long press and toolbar action of those lists, extracts tapped archives
// beside themselves, shows the busy notice that other parts ask for, and takes in files that
// other applications hand over. It exists once for the whole process.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/network/RemoteServerConfig.h"
#include "cloud/network/RemoteSourceProvider.h"
#include "common/Action.h"
#include "common/IListProvider.h"
#include "common/ListController.h"
#include "common/ListControllerDelegate.h"
#include "common/SharedNotifications.h"
#include "common/TextPrompt.h"
#include "files/archives/ArchiveExtraction.h"
#include "files/downloads/DownloadManager.h"
#include "files/playlists/PlayListsProvider.h"
#include "files/providers/FileListProvider.h"
#include "files/tokens/FileToken.h"
#include "media/DocumentViewer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

namespace tandor {

// Notifications the file manager posts or observes beside those of common/SharedNotifications.h,
// and their user-info keys.
inline constexpr const char* kShowFileManagerNotification = "showFileManager";
// The user default holding the lowest application version that may still run.
inline constexpr const char* kRequiredVersionKey = "v";

class FileManager : public platform::ViewController,
                    public ListControllerDelegate,
                    public platform::WebViewDelegate,
                    public DocumentViewerDelegate,
                    public platform::TabBarDelegate,
                    public platform::AlertViewDelegate {
 public:
  enum TabTag {
    kTabBrowser = 0,
    kTabDownloads = 1,
    kTabDocuments = 2,
    kTabPlaylists = 3,
    kTabPlayer = 4,
    kTabNetwork = 5
  };
  // Alerts that only inform; and the version gate's alert.
  static constexpr int kInformationAlertTag = kFileInformationAlertTag;
  static constexpr int kUpdateAlertTag = 0;
  static constexpr double kListRowHeight = 100.0;
  static constexpr double kDownloadRefreshInterval = 1.0;
  static constexpr double kActivityCloseDelay = 10.0;
  static constexpr platform::Size kPromptSize{400, 200};
  // Where the version gate's "Update" button leads.
  static constexpr const char* kTabletUpdateAddress = "https://www.tandor.org/update/tablet";
  static constexpr const char* kPhoneUpdateAddress = "https://www.tandor.org/update/phone";

  // Runs the creation steps: the folders it needs, its list sources and its observers.
  static std::shared_ptr<FileManager> create();
  ~FileManager() override;

  // The browser screen's view, shown as tab 0; until the root screen hands it over, a plain view.
  void setBrowserView(std::shared_ptr<platform::View> browserView);

  void showTab(int tag);
  // Runs each time tab 0 (the browser) is shown: the screen that shows the file manager over the
  // browser puts the browser back in front.
  void setBrowserTabShown(std::function<void()> handler) { browserTabShown_ = std::move(handler); }
  // The application enters the background (downloads suspended and saved) and returns.
  void enterBackground();
  void enterForeground();

  // Download intake: a request from the browser becomes a name prompt, then a download.
  // `object`: an address string, or an array of segment addresses; anything else is ignored.
  // `answer`: the answer the web engine already holds for the address, taken over by the download.
  void startDownload(const platform::Value& object, const std::optional<std::string>& serverName = {},
                     std::shared_ptr<platform::HeldAnswer> answer = nullptr);
  void startDownloadAudioVideo(const std::string& address);
  void newDownloadResult(const std::optional<std::string>& name);
  void newDownloadResultforMultipleFiles(const std::optional<std::string>& name);
  // The hidden web view's reports.
  bool shouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest&, platform::NavigationType) override {
    return true;
  }
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::WebView& webView, const platform::WebError& error) override;
  const std::optional<std::string>& downloadUrl() const { return downloadUrl_; }
  const std::optional<std::vector<std::string>>& downloadMultipleUrl() const { return downloadMultipleUrl_; }
  platform::WebView* webview() const { return webview_.get(); }
  void checkForUpgrade();
  void viewerDismissed() override;
  // The player's add-to-playlist button: the playlist chooser, anchored at `sender`.
  void addToPlaylist(platform::View& sender) override;
  // A playlist name typed in the "New" prompt; nullopt adds nothing.
  void newPlaylistResult(const std::optional<std::string>& name);
  // The saved-server form's answer: from OK (a sender) the form's kind and fields become a new
  // saved server and the Network list refreshes; OK and Cancel both close `tempPopover`.
  void createRemoteServerResult(platform::Button* sender);
  // The URL of a file to play: shows the player and plays it.
  void startPlayStream(const std::string& url);
  void showFileManagerTab() { showTab(kTabDocuments); }

  // A file that another application handed over: stored, then moved into Documents.
  void setUrlOpenFile(const std::string& path) { urlOpenFile_ = path; }
  const std::optional<std::string>& urlOpenFile() const { return urlOpenFile_; }
  void playOpenUrlItemIfNeeded();

  // The busy notice.
  void showActivityView(const std::string& message);
  void hideActivityView();
  // Shows the notice and hides it kActivityCloseDelay seconds later.
  void showActivityViewClose(const std::string& message);

  // Name prompts: a 400 x 200 sheet centred on this screen on the tablet, a modal screen of the
  // root screen on the phone.
  void presentPrompt(const std::shared_ptr<TextPrompt>& prompt);

  // The editor slot: nothing in this system edits documents, so the slot stays empty; a token
  // it takes (a local, Dropbox or Box document, any Google Docs token) only uncovers the content
  // area. Asked directly, a Box OpenDocument file is refused with the alert that it must be
  // downloaded first; the notification's tokens are taken or left without a word.
  void showDocumentsinEditor(const std::shared_ptr<FileToken>& token);
  void openInEditorSlot(const std::shared_ptr<FileToken>& token);
  static bool editorSlotTakes(FileToken& token);
  void editorDismissed();
  platform::ViewController* docEditor() const { return nullptr; }

  // The result of an archive worker, on the main thread.
  void threadDoneMessage(const archives::ExtractionResult& result);

  // List screens' calls.
  void itemSelectedFromController(const std::shared_ptr<ListItem>& item, ListController& controller) override;
  void longPressFromController(const std::shared_ptr<ListItem>& item, ListController& controller) override;
  void actionSelectedActionItemFromController(platform::BarButtonItem& sender, const std::string& action,
                                              const std::shared_ptr<ListItem>& item,
                                              ListController& controller) override;
  void tabBarDidSelectItem(platform::TabBar& tabBar, platform::TabBarItem& item) override;
  void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

  platform::TabBar* tabBar() const { return tabBar_.get(); }
  platform::View* totalView() const { return totalView_.get(); }
  platform::View* contentView() const { return contentView_.get(); }
  platform::View* listviewHolder() const { return listviewHolder_.get(); }
  platform::View* activityView() const { return activityView_.get(); }
  platform::Label* activityLabel() const { return activityLabel_.get(); }
  platform::View* browserView() const { return browserView_.get(); }
  const std::shared_ptr<FileListProvider>& fileListProvider() const { return fileListProvider_; }
  const std::shared_ptr<DownloadManager>& downloadListProvider() const { return downloadListProvider_; }
  // Refreshes the shown Downloads list every second while a download runs.
  const platform::TimerHandle& downloadRefreshTimer() const { return downloadProgressTimer_; }
  const std::shared_ptr<PlayListsProvider>& playLists() const { return playLists_; }
  // The player of tab 4, made when the view loads.
  const std::shared_ptr<DocumentViewer>& player() const { return player_; }
  // The chooser made by the last "Add to Playlist"; nullptr before.
  const std::shared_ptr<ListController>& playlistChooser() const { return playlistChooser_; }
  const std::shared_ptr<platform::PopoverController>& tempPopover() const { return tempPopover_; }
  // The network sources, shared by the Network tab and the Documents "Network" row.
  const std::shared_ptr<RemoteSourceProvider>& remoteSources() const { return remoteSources_; }
  // The saved-server form whose answer createRemoteServerResult reads.
  const std::shared_ptr<RemoteServerConfig>& remoteServerConfig() const { return remoteServerConfig_; }
  void setRemoteServerConfig(std::shared_ptr<RemoteServerConfig> form) { remoteServerConfig_ = std::move(form); }
  // The list screen of a list tab (1, 2, 3 or 5), nullptr until that tab was first shown.
  std::shared_ptr<ListController> listScreen(int tag) const;
  std::shared_ptr<ListController> fileList() const { return listScreen(kTabDocuments); }
  std::shared_ptr<ListController> downloadList() const { return listScreen(kTabDownloads); }
  std::shared_ptr<ListController> playlistList() const { return listScreen(kTabPlaylists); }
  std::shared_ptr<ListController> remoteList() const { return listScreen(kTabNetwork); }
  int lastTabView() const { return lastTabView_; }
  const std::shared_ptr<platform::DocumentInteractionController>& documentController() const {
    return documentController_;
  }

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;

 private:
  // A tab that shows a list screen over a list source.
  struct ListTab {
    std::shared_ptr<IListProvider> provider;  // nullptr until the part that owns the tab provides it
    std::string rootName;
    double rowHeight = -1;
    std::vector<std::shared_ptr<Action>> actions;
    bool refreshedOnShow = true;
    std::shared_ptr<ListController> screen;
  };

  FileManager();
  std::function<void()> browserTabShown_;
  void observeNotifications();
  void showListTab(int tag);
  void updateDownloadBadge();
  void updateDownloadProgress();
  void followRunningDownloads(bool running);
  void startExtraction(archives::ArchiveKind kind, const std::string& folder, const std::string& title,
                       ListController& controller);
  void showInformation(const std::string& title, const std::string& message, const std::string& button);
  // The "Save Download as ..." prompt; its answer goes to the single or the multi-part result.
  void promptForDownloadName(const std::string& name, bool multipleFiles);
  // The segments of the playlist at `address`, fetched off the main thread, then posted to start
  // their download (see postStartDownload).
  void expandPlaylist(const std::string& address);
  void postStartDownload(const std::optional<std::vector<std::string>>& segments);
  // Playlists (FileManagerPlaylists.cpp).
  void makePlaylistsAtCreation();
  void observePlaylistNotifications();
  void newPlaylistPrompt();
  // The chooser, in a popover from `anchor` on the tablet (a bar button item or a view) or
  // presented by the root screen on the phone.
  void showPlaylistChooser(platform::BarButtonItem* anchorItem, platform::View* anchorView);
  void dismissPlaylistChooser();
  void chooserRowSelected(const std::shared_ptr<ListItem>& item);
  void playlistRowSelected(const std::shared_ptr<ListItem>& item, ListController& controller);
  // Appends the files of `rows` (folders recursively) to `playlist`, as paths under Documents.
  void addRowsToPlaylist(const std::vector<std::shared_ptr<ListItem>>& rows, PlaylistProvider& playlist);
  // A file of a local folder, tapped in Documents or Downloads: shown or played in the player tab.
  void openLocalFile(const std::string& path);
  // A file row of a cloud account: its provider fetches it for the player; false for other rows.
  bool streamAccountFile(const ListItem& item);

  std::shared_ptr<platform::TabBar> tabBar_;
  std::shared_ptr<platform::View> totalView_;
  std::shared_ptr<platform::View> contentView_;
  std::shared_ptr<platform::View> listviewHolder_;
  std::shared_ptr<platform::View> activityView_;
  std::shared_ptr<platform::Label> activityLabel_;
  std::shared_ptr<platform::View> browserView_;

  std::shared_ptr<FileListProvider> fileListProvider_;
  std::shared_ptr<DownloadManager> downloadListProvider_;
  std::shared_ptr<PlayListsProvider> playLists_;
  std::shared_ptr<DocumentViewer> player_;
  std::shared_ptr<ListController> playlistChooser_;
  std::shared_ptr<platform::PopoverController> tempPopover_;
  std::shared_ptr<RemoteSourceProvider> remoteSources_;
  std::shared_ptr<RemoteServerConfig> remoteServerConfig_;
  std::optional<std::string> downloadUrl_;
  std::shared_ptr<platform::HeldAnswer> downloadAnswer_;  // the engine's answer for downloadUrl_, if it holds one
  std::optional<std::vector<std::string>> downloadMultipleUrl_;
  // Which request an open prompt asks for: an answer to an older prompt starts nothing.
  int downloadRequestNumber_ = 0;
  std::shared_ptr<platform::WebView> webview_;
  std::map<int, ListTab> listTabs_;
  platform::TimerHandle downloadProgressTimer_;
  bool downloadsRanAtLastRefresh_ = false;
  std::size_t downloadsAtLastRefresh_ = 0;
  std::optional<std::string> urlOpenFile_;
  int lastTabView_ = 0;
  std::shared_ptr<platform::DocumentInteractionController> documentController_;
  std::vector<platform::ObserverToken> observers_;
  platform::WorkerThreads extractionThreads_;
  platform::WorkerThreads playlistFetches_;
};

}  // namespace tandor
