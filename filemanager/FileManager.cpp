/*
 * Builds and runs the six-tab file screen: it makes the list sources, lays out the views, switches
 * tabs, keeps the download display current and takes in files from other applications. create()
 * sets up sources and observers before a view exists, so notifications can arrive first; methods
 * that need views call view() to load them, or test isViewLoaded() and skip the drawing. Tab
 * changes run through showTab(), which selects the tab bar item and then uncovers the browser, the
 * player or a list screen made on first use. Download changes run through
 * updateDownloadProgress(), which sets the badge, the lists and its own one-second timer.
 */
#include "filemanager/FileManager.h"

#include <algorithm>

#include <sys/xattr.h>

#include "cloud/box/BoxToken.h"
#include "cloud/dropbox/DropboxToken.h"
#include "cloud/google/GoogleDocsToken.h"
#include "common/CommonUtils.h"
#include "filemanager/SerializedFileToken.h"
#include "files/archives/ExtractionLeftovers.h"
#include "files/providers/FileName.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace tandor {

namespace fs = std::filesystem;
using platform::localized;
using platform::Rect;

namespace {

constexpr double kTabBarHeight = 49;
constexpr platform::Size kActivitySize{260, 120};
// The attribute that keeps a folder out of device backups, and its one-byte value.
constexpr const char* kBackupExclusionAttribute = "user.tandor.MobileBackup";

// Compares version texts as people read them: runs of digits by their value, other characters
// one by one. Negative, zero or positive.
int compareNumerically(const std::string& a, const std::string& b) {
  // Example: "1.10" against "1.9" matches on "1" and ".", then compares the runs "10" and "9" and
  // returns 1, where a plain text comparison would put "1.10" first.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // The casts matter: std::isdigit is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      std::size_t endA = i, endB = j;
      while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
      while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
      std::string runA = a.substr(i, endA - i), runB = b.substr(j, endB - j);
      // Leading zeros go, so "02" equals "2". For a run of zeros alone, find_first_not_of gives
      // npos and std::min turns that into the run's length, leaving an empty text that ranks below
      // any other number.
      runA.erase(0, std::min(runA.find_first_not_of('0'), runA.size()));
      runB.erase(0, std::min(runB.find_first_not_of('0'), runB.size()));
      // Without leading zeros the longer run is the larger number, and runs of equal length
      // compare correctly as text. Nothing is converted to an integer, so a run of any length
      // cannot overflow.
      if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
      if (int c = runA.compare(runB)) return c;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  // One text is used up here. The one with characters left is the greater, so "1.0" ranks above
  // "1".
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

// Gives nullopt both when the key is absent and when its value has no text; the callers turn that
// into an empty notice.
std::optional<std::string> messageOf(const platform::Notification& notification) {
  const auto* value = notification.userInfo.count(kMessageKey) ? &notification.userInfo.at(kMessageKey) : nullptr;
  return value ? value->stringValue() : std::nullopt;
}

}  // namespace

// Does no setup itself: shared_from_this(), which the observers need, works only once a shared_ptr
// owns the object, so create() does the rest.
FileManager::FileManager() : ViewController("FileManager") {}

std::shared_ptr<FileManager> FileManager::create() {
  // The constructor is private, which rules out std::make_shared here.
  std::shared_ptr<FileManager> manager(new FileManager());
  fs::path documents = platform::AppFolders::documents();
  manager->downloadListProvider_ = DownloadManager::loadSavedList();
  // Downloads stay out of device backups; without the folder or the attribute, nothing is lost.
  unsigned char exclude = 1;
  ::setxattr((documents / "Downloads").c_str(), kBackupExclusionAttribute, &exclude, 1, 0);
  manager->makePlaylistsAtCreation();
  // What an extraction of an earlier run left behind when its process was killed goes, off the
  // main thread; the sweep stops at a quit like an extraction.
  manager->extractionThreads_.start([documents] { archives::removeAbandonedExtractionFiles(documents); });
  manager->fileListProvider_ = FileListProvider::initWithPath(documents.string());
  manager->remoteSources_ =
      RemoteSourceProvider::createRemoteSource((documents / RemoteSourceProvider::kFileName).string());
  manager->fileListProvider_->setNetworkSources(manager->remoteSources_);

  // Each entry holds its own copy of the provider pointer, and the list screen is built from that
  // copy. Assigning a new provider to the member later would not reach the tab.
  auto& tabs = manager->listTabs_;
  tabs[kTabDownloads] = {
      .provider = manager->downloadListProvider_, .rootName = "Downloads", .rowHeight = kListRowHeight};
  auto addToPlaylist = std::make_shared<Action>();
  addToPlaylist->setDescription(localized("Add to Playlist"));
  addToPlaylist->setActionType(2);
  addToPlaylist->setActionClass(std::type_index(typeid(FileListProvider)));
  tabs[kTabDocuments] = {.provider = manager->fileListProvider_,
                         .rootName = "Documents",
                         .rowHeight = kListRowHeight,
                         .actions = {addToPlaylist}};
  auto newPlaylist = std::make_shared<Action>();
  newPlaylist->setDescription(localized("New"));
  newPlaylist->setActionType(1);
  newPlaylist->setRootOnly(true);
  // Copies playLists_ as it is now, so the playlists must have been made before this line.
  tabs[kTabPlaylists] = {.provider = manager->playLists_, .rootName = "Playlists", .actions = {newPlaylist}};
  // With refreshedOnShow off, returning to this tab shows the list as it was;
  // createRemoteServerResult() refreshes it when a server is added.
  tabs[kTabNetwork] = {.provider = manager->remoteSources_, .rootName = "Network", .refreshedOnShow = false};

  // Observers come last because their handlers use the providers without null checks: a download
  // notice, for one, reaches downloadListProvider_ and fileListProvider_.
  manager->observeNotifications();
  manager->observePlaylistNotifications();
  return manager;
}

FileManager::~FileManager() {
  // Observation ends before the rest is taken down. The null test below covers an object destroyed
  // before create() had given it a download list.
  observers_.clear();
  if (downloadListProvider_) downloadListProvider_->save(DownloadManager::listFilePath());
  if (webview_) {
    webview_->stopLoading();
    // The web view is held by shared_ptr and could outlive this object, so it must not keep a
    // pointer to it as delegate.
    webview_->setDelegate(nullptr);
  }
}

void FileManager::enterBackground() {
  // Suspending comes first so that the file records the downloads in the state suspension leaves
  // them in.
  downloadListProvider_->suspend();
  downloadListProvider_->save(DownloadManager::listFilePath());
}

void FileManager::enterForeground() { downloadListProvider_->resume(); }

void FileManager::observeNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<FileManager> weak = std::static_pointer_cast<FileManager>(shared_from_this());
  // This helper captures by reference and is used only inside this function. The closure it
  // registers outlives the call, so that one copies the handler and the weak pointer.
  auto on = [&](const char* name, std::function<void(FileManager&, const platform::Notification&)> handler) {
    // A strong pointer here would make a cycle, since this object owns the observer tokens, and
    // the manager would never be destroyed. The lock keeps it alive while a handler runs.
    observers_.push_back(center.addObserver(name, [weak, handler](const platform::Notification& n) {
      if (auto self = weak.lock()) handler(*self, n);
    }));
  };
  on(kShowActivityViewNotification,
     [](FileManager& self, const platform::Notification& n) { self.showActivityView(messageOf(n).value_or("")); });
  on(kHideActivityViewNotification, [](FileManager& self, const platform::Notification&) { self.hideActivityView(); });
  on(kShowActivityViewCloseNotification,
     [](FileManager& self, const platform::Notification& n) { self.showActivityViewClose(messageOf(n).value_or("")); });
  on(kShowDocumentsinEditorNotification, [](FileManager& self, const platform::Notification& n) {
    const platform::Value* value = n.userInfo.count(kFileTokenKey) ? &n.userInfo.at(kFileTokenKey) : nullptr;
    auto serialized = value ? value->stringValue() : std::nullopt;
    if (serialized) self.openInEditorSlot(fileTokenFromSerialized(*serialized));
  });
  on(kShowFileManagerNotification, [](FileManager& self, const platform::Notification&) { self.showFileManagerTab(); });
  on(kUpdateDownloadNotification,
     [](FileManager& self, const platform::Notification&) { self.updateDownloadProgress(); });
  // Each of the three entries may be absent: a missing object becomes an empty Value, a missing
  // name nullopt and a missing answer nullptr. The notification carries the held answer as a text
  // token, which is exchanged here for the object itself.
  on(kStartDownloadNotification, [](FileManager& self, const platform::Notification& n) {
    auto it = n.userInfo.find(kDownloadObjectKey);
    auto name = n.userInfo.count(kDownloadNameKey) ? n.userInfo.at(kDownloadNameKey).stringValue() : std::nullopt;
    auto token = n.userInfo.count(kDownloadAnswerKey) ? n.userInfo.at(kDownloadAnswerKey).stringValue() : std::nullopt;
    self.startDownload(it == n.userInfo.end() ? platform::Value() : it->second, name,
                       token ? platform::takeHeldAnswer(*token) : nullptr);
  });
  on(kStartDownloadAudioVideoNotification, [](FileManager& self, const platform::Notification& n) {
    auto it = n.userInfo.find(kDownloadObjectKey);
    auto address = it == n.userInfo.end() ? std::nullopt : it->second.stringValue();
    if (address) self.startDownloadAudioVideo(*address);
  });
}

// ---- The view ----

void FileManager::loadView() {
  Rect bounds = platform::Screen::main().bounds();
  auto root = std::make_shared<platform::View>(bounds);
  // The content area and the tab bar split the height: on a screen 480 high the area takes 431 and
  // the bar starts at y = 431.
  Rect area(0, 0, bounds.width(), bounds.height() - kTabBarHeight);
  totalView_ = std::make_shared<platform::View>(area);
  contentView_ = std::make_shared<platform::View>(area);
  listviewHolder_ = std::make_shared<platform::View>(area);
  for (auto* v : {totalView_.get(), contentView_.get(), listviewHolder_.get()}) {
    v->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  }
  contentView_->setHidden(true);
  listviewHolder_->setHidden(true);

  tabBar_ = std::make_shared<platform::TabBar>(Rect(0, area.height(), bounds.width(), kTabBarHeight));
  tabBar_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
  std::vector<std::shared_ptr<platform::TabBarItem>> items;
  // Both arrays are indexed by TabTag, so their order must follow the enum. updateDownloadBadge()
  // also relies on it when it takes item 1 as Downloads.
  const char* titles[] = {"Browser", "Downloads", "Documents", "Playlists", "Player", "Network"};
  const char* images[] = {"document_24.png", "down.png",          "folder_24.png",
                          "music_note.png",  "video_play_24.png", "drive_cloud.png"};
  for (int tag = kTabBrowser; tag <= kTabNetwork; ++tag) {
    items.push_back(
        std::make_shared<platform::TabBarItem>(localized(titles[tag]), platform::Image::named(images[tag]), tag));
  }
  tabBar_->setItems(std::move(items));
  tabBar_->setDelegate(this);

  activityView_ = std::make_shared<platform::View>(Rect((bounds.width() - kActivitySize.width) / 2,
                                                        (area.height() - kActivitySize.height) / 2, kActivitySize.width,
                                                        kActivitySize.height));
  activityView_->setAutoresizingMask(
      platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin |
      platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin);
  activityView_->setBackgroundColor(platform::Color{0, 0, 0, 0.7});
  activityView_->setHidden(true);
  activityLabel_ = std::make_shared<platform::Label>(Rect(10, 10, kActivitySize.width - 20, kActivitySize.height - 20));
  activityLabel_->setTextColor(platform::Color{1, 1, 1, 1});
  activityLabel_->setTextAlignment(platform::TextAlignment::Center);
  activityLabel_->setNumberOfLines(0);
  activityView_->addSubview(activityLabel_);

  // The busy notice is added last, after the views it has to cover.
  for (const auto& v :
       {totalView_, contentView_, listviewHolder_, std::shared_ptr<platform::View>(tabBar_), activityView_}) {
    root->addSubview(v);
  }
  setView(root);
}

void FileManager::viewDidLoad() {
  // showTab() dereferences browserView_, so a plain view stands in until setBrowserView() brings
  // the real one.
  if (!browserView_) browserView_ = std::make_shared<platform::View>();
  browserView_->setFrame(Rect(0, 0, totalView_->bounds().width(), totalView_->bounds().height()));
  totalView_->addSubview(browserView_);
  player_ = DocumentViewer::create();
  player_->setDelegate(this);
  player_->view()->setFrame(Rect(0, 0, contentView_->bounds().width(), contentView_->bounds().height()));
  player_->view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  contentView_->addSubview(player_->view());
  showTab(kTabBrowser);
  updateDownloadBadge();
  // Comes after the browser tab is shown, because a handed-over archive switches to Documents and
  // must have the last word.
  playOpenUrlItemIfNeeded();
}

void FileManager::setBrowserView(std::shared_ptr<platform::View> browserView) {
  // Before the view loads, the new view is only stored and viewDidLoad() places it. Afterwards it
  // takes the old one's place, including its hidden state, so a swap made while another tab is up
  // does not uncover the browser.
  if (browserView_ && isViewLoaded()) {
    browserView_->removeFromSuperview();
    browserView->setFrame(Rect(0, 0, totalView_->bounds().width(), totalView_->bounds().height()));
    browserView->setHidden(browserView_->isHidden());
    totalView_->addSubview(browserView);
  }
  browserView_ = std::move(browserView);
}

// ---- Tabs ----

std::shared_ptr<ListController> FileManager::listScreen(int tag) const {
  // Uses find() because operator[] would add an empty entry for tabs without a list, and showTab()
  // takes the presence of an entry as proof of a list tab.
  auto tab = listTabs_.find(tag);
  return tab == listTabs_.end() ? nullptr : tab->second.screen;
}

void FileManager::showTab(int tag) {
  // A notification may ask for a tab before the screen was ever shown. Loading the view then runs
  // viewDidLoad(), which shows the browser first, and the requested tab follows.
  view();
  // Leaving Downloads ends the periodic refresh; showing it again restarts the timer through
  // updateDownloadProgress() if a download is running.
  downloadProgressTimer_.stop();
  checkForUpgrade();
  platform::Application::shared().setStatusBarHidden(tag == kTabBrowser || tag == kTabPlayer);
  if (tag != kTabBrowser && tag != kTabPlayer) lastTabView_ = tag;

  platform::TabBarItem* item = nullptr;
  for (const auto& candidate : tabBar_->items()) {
    if (candidate->tag() == tag) {
      item = candidate.get();
      break;
    }
  }
  if (!item) return;
  // Selection must precede showListTab(), since followRunningDownloads() looks at the selected
  // item to decide whether the timer may run.
  tabBar_->setSelectedItem(item);
  item->setEnabled(true);
  // The holder carries at most one list view, so its front subview is the list of the tab being
  // left.
  if (!listviewHolder_->subviews().empty()) listviewHolder_->subviews().front()->removeFromSuperview();

  if (tag == kTabBrowser) {
    contentView_->setHidden(true);
    listviewHolder_->setHidden(true);
    browserView_->setHidden(false);
    if (browserTabShown_) browserTabShown_();
    return;
  }
  platform::NotificationCenter::defaultCenter().post(kStopLoadingNotification);
  if (tag == kTabPlayer) {
    contentView_->setHidden(false);
    listviewHolder_->setHidden(true);
    browserView_->setHidden(true);
    player_->enterForeground();
    return;
  }
  if (listTabs_.count(tag)) showListTab(tag);
}

void FileManager::showListTab(int tag) {
  ListTab& tab = listTabs_[tag];
  contentView_->setHidden(true);
  listviewHolder_->setHidden(false);
  browserView_->setHidden(true);
  if (!tab.provider) return;
  // The screen is made once and kept, so it is still there when the tab is shown again. A new
  // screen is not refreshed here; an existing one is, if its entry asks for it.
  if (!tab.screen) {
    tab.screen = std::make_shared<ListController>(platform::Device::isPad() ? "ListController" : "ListControlleriPhone",
                                                  tab.provider, localized(tab.rootName), tab.actions);
    tab.screen->setRowHeight(tab.rowHeight);
    tab.screen->setDelegate(this);
  } else if (tab.refreshedOnShow) {
    tab.screen->refresh();
  }
  // A list tab shows the status bar: its list starts below it, above the tab bar.
  double top = platform::Application::shared().statusBarFrame().height();
  // With a status bar of 20 and a tab bar starting at 431, the holder sits at y = 20 and is 411
  // high. showTab() has already unhidden the status bar by the time its height is read.
  listviewHolder_->setFrame(Rect(0, top, view()->bounds().width(), tabBar_->frame().minY() - top));
  tab.screen->view()->setFrame(Rect(0, 0, listviewHolder_->bounds().width(), listviewHolder_->bounds().height()));
  listviewHolder_->addSubview(tab.screen->view());
  if (tag == kTabDownloads) {
    updateDownloadProgress();
    tab.screen->scrollToTop();
  }
}

void FileManager::updateDownloadBadge() {
  if (isViewLoaded() && tabBar_->items().size() > 1) {
    auto count = downloadListProvider_->downloads().size();
    // An empty list clears the badge instead of showing "0".
    tabBar_->items()[1]->setBadgeValue(count ? std::optional<std::string>(std::to_string(count)) : std::nullopt);
  }
  // The Documents folder is read again so that its list shows what the downloads wrote.
  fileListProvider_->refresh();
}

void FileManager::followRunningDownloads(bool running) {
  // The shown Downloads list is refreshed every second only while a download runs: a download
  // starting, resuming or ending is announced (kUpdateDownloadNotification), which brings the
  // refresh back; at rest nothing wakes the program for it.
  auto* selected = isViewLoaded() ? tabBar_->selectedItem() : nullptr;
  bool shown = selected && selected->tag() == kTabDownloads;
  // An active timer is left alone, because starting it anew on each tick would keep pushing the
  // next tick back. The timer's own callback leads back here, so it stops itself on the first tick
  // that finds no download running.
  if (!running || !shown) {
    downloadProgressTimer_.stop();
  } else if (!downloadProgressTimer_.isActive()) {
    downloadProgressTimer_.start(kDownloadRefreshInterval, true, [this] { updateDownloadProgress(); });
  }
}

void FileManager::updateDownloadProgress() {
  // The downloads change what is shown (the badge, the Documents list, the Downloads list) only
  // while one runs, once more as the last one stops, and when one comes or goes: at rest,
  // nothing is read or drawn again.
  const auto& downloads = downloadListProvider_->downloads();
  bool running = std::any_of(downloads.begin(), downloads.end(),
                             [](const auto& download) { return download->status == DownloadObject::kRunning; });
  // When a lone download ends, the next call sees running false but the earlier flag true and
  // refreshes once more; the call after that sees both false and an unchanged count, and returns
  // early. Removing an idle download is noticed by the count alone, say from 3 to 2.
  bool changing = running || downloadsRanAtLastRefresh_ || downloads.size() != downloadsAtLastRefresh_;
  downloadsRanAtLastRefresh_ = running;
  downloadsAtLastRefresh_ = downloads.size();
  // Must run before the early return, so that the timer follows the shown tab even when no
  // download has changed.
  followRunningDownloads(running);
  if (!changing) return;
  updateDownloadBadge();
  // Downloads run, finish and are suspended whether or not this screen was ever shown: without
  // a view there is no tab bar and no list screen to refresh.
  if (!isViewLoaded()) return;
  auto list = downloadList();
  auto* selected = tabBar_->selectedItem();
  // A list being edited is left as it is, so that rows do not change under the user's hands.
  if (list && selected && selected->tag() == kTabDownloads && !list->isEditing()) list->refresh();
}

void FileManager::tabBarDidSelectItem(platform::TabBar&, platform::TabBarItem& item) {
  for (int tag : {kTabDocuments, kTabPlaylists, kTabNetwork}) {
    // The isViewLoaded() test keeps this from loading a list's view merely to remove it.
    if (auto screen = listScreen(tag); screen && screen->isViewLoaded()) screen->view()->removeFromSuperview();
  }
  showTab(item.tag());
}

// Returns to the list tab shown last: Documents (2), then the player (4), leads back to 2, because
// showTab() does not record the browser or the player. If no list tab was shown, the initial 0
// leads to the browser.
void FileManager::viewerDismissed() { showTab(lastTabView_); }

void FileManager::didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) {
  for (int tag : {kTabDocuments, kTabPlaylists, kTabNetwork}) {
    // Only tabs shown before have a screen to turn.
    if (auto screen = listScreen(tag)) screen->rotateToInterfaceOrientation(interfaceOrientation(), 0);
  }
  if (player_) player_->didRotateFromInterfaceOrientation(from);
}

// ---- Version gate ----

void FileManager::checkForUpgrade() {
  std::string version = platform::Bundle::infoString("CFBundleVersion");
  auto required = platform::UserDefaults::standard().stringForKey(kRequiredVersionKey);
  // A missing bundle version or a missing requirement lets the program run on without a notice.
  // Version "2.9" with "2.10" required compares as -1 and raises the alert, which returns at each
  // tab change for as long as that holds.
  if (version.empty() || !required || compareNumerically(version, *required) >= 0) return;
  auto alert = std::make_shared<platform::AlertView>(localized("Update Required"),
                                                     localized("Version update at app store is required."), this,
                                                     std::nullopt, std::vector<std::string>{localized("Update")});
  alert->setTag(kUpdateAlertTag);
  alert->show();
}

void FileManager::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) {
  // This object is the delegate of its information alerts too, so the tag tells them apart. The
  // update alert has no cancel title, which makes "Update" button 0.
  if (alert.tag() != kUpdateAlertTag || buttonIndex != 0) return;
  platform::Application::shared().openURL(platform::Device::isPad() ? kTabletUpdateAddress : kPhoneUpdateAddress);
}

// ---- Busy notice ----

void FileManager::showActivityView(const std::string& message) {
  // The label and the notice exist only once the view is loaded, and a notification can ask for
  // them earlier.
  view();
  activityView_->setHidden(false);
  activityLabel_->setText(message);
}

void FileManager::hideActivityView() {
  view();
  activityView_->setHidden(true);
}

void FileManager::showActivityViewClose(const std::string& message) {
  showActivityView(message);
  // The delayed call holds a weak pointer, so a pending hide does not keep the manager alive.
  std::weak_ptr<FileManager> weak = std::static_pointer_cast<FileManager>(shared_from_this());
  platform::RunLoop::main().performAfterDelay(kActivityCloseDelay, [weak] {
    if (auto self = weak.lock()) self->hideActivityView();
  });
}

// ---- Prompts, alerts ----

void FileManager::presentPrompt(const std::shared_ptr<TextPrompt>& prompt) {
  prompt->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
  platform::Window* window = platform::Application::shared().keyWindow();
  // Without a key window or a root controller, the search for the topmost screen starts at this
  // one.
  auto root = window ? window->rootViewController() : nullptr;
  // A download's prompt may come while another screen is shown: it goes on the topmost one.
  auto* shown = root ? root.get() : static_cast<platform::ViewController*>(this);
  while (shown->presentedViewController()) shown = shown->presentedViewController();
  if (!platform::Device::isPad()) {
    shown->presentViewController(prompt, true);
    return;
  }
  // On the tablet this screen presents the prompt itself while it is in a window; otherwise the
  // topmost screen does.
  prompt->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  (view()->window() ? static_cast<platform::ViewController*>(this) : shown)->presentViewController(prompt, true);
  // The sheet exists only after presentation, so it is sized here and not before. A centre of
  // (384, 512) gives a 400 x 200 frame at (184, 412).
  if (platform::View* sheet = prompt->view()->superview()) {
    platform::Point centre = view()->center();
    sheet->setFrame(Rect(centre.x - kPromptSize.width / 2, centre.y - kPromptSize.height / 2, kPromptSize.width,
                         kPromptSize.height));
  }
}

void FileManager::createRemoteServerResult(platform::Button* sender) {
  // A form whose view is not loaded has no fields to read: nothing is saved from it.
  const auto& form = remoteServerConfig_;
  if (sender && form && form->isViewLoaded()) {
    remoteSources_->createNewRemoteServerConnection(form->serverType()->selectedSegmentIndex(),
                                                    form->serverName()->text(), form->serverPath()->text(),
                                                    form->userName()->text(), form->password()->text());
    // The Network tab does not refresh when shown, so an existing list needs this to display the
    // new server. A tab never opened has no list yet and reads the sources when it is made.
    if (auto list = remoteList()) list->refresh();
  }
  if (tempPopover_) tempPopover_->dismiss(true);
}

void FileManager::showInformation(const std::string& title, const std::string& message, const std::string& button) {
  // Callers pass the untranslated texts; translation happens here, so an already localized text
  // should not be passed in.
  auto alert = std::make_shared<platform::AlertView>(localized(title), localized(message), this, localized(button));
  alert->setTag(kInformationAlertTag);
  alert->show();
}

// ---- Files handed over ----

void FileManager::playOpenUrlItemIfNeeded() {
  if (!urlOpenFile_) return;
  fs::path source(*urlOpenFile_);
  std::string name = source.filename().string();
  if (!isSingleFileName(name)) {
    showInformation("Error", "The file that was handed over has no name that Documents can hold.", "Dismiss");
    // Forgetting the path keeps a later call from raising the same alert again.
    urlOpenFile_.reset();
    return;
  }
  fs::path destination = platform::AppFolders::documents() / name;
  // The error_code overloads report failure through ec without throwing. symlink_status() does not
  // follow links, so even a dangling link of that name counts as existing and is not replaced.
  std::error_code ec;
  // An existing file of that name is kept: the handed-over file then stays where it is.
  if (fs::symlink_status(destination, ec).type() == fs::file_type::not_found) {
    fs::rename(source, destination, ec);
    // A rename cannot cross file systems, so that one error falls back to copying. The source is
    // removed only after the copy succeeded; a failed copy leaves its error in ec and the source
    // in place.
    if (ec == std::errc::cross_device_link && fs::copy_file(source, destination, ec)) fs::remove(source, ec);
    if (!ec) fileListProvider_->refresh();
  }
  // After a move the stored path names the file's new place, so a repeated call finds it there and
  // moves nothing.
  urlOpenFile_ = destination.string();
  if (archives::archiveKindForExtension(CommonUtils::getFileExtension(name))) showTab(kTabDocuments);
}

// ---- Editor slot ----

bool FileManager::editorSlotTakes(FileToken& token) {
  // Google Docs tokens are accepted by type alone, before the format test that the others must
  // pass.
  if (dynamic_cast<GoogleDocsToken*>(&token)) return true;
  bool document = CommonUtils::isDocumentFormat(token.getURL()).has_value();
  return document && (token.isLocal() || dynamic_cast<DropboxToken*>(&token) || dynamic_cast<BoxToken*>(&token));
}

void FileManager::openInEditorSlot(const std::shared_ptr<FileToken>& token) {
  if (!token || !editorSlotTakes(*token)) return;
  view();
  contentView_->setHidden(false);
}

void FileManager::showDocumentsinEditor(const std::shared_ptr<FileToken>& token) {
  if (token && dynamic_cast<BoxToken*>(token.get()) && CommonUtils::isOpenDocumentFormat(token->getURL())) {
    showInformation("Message", "You need to download file to your device first before editing.", "Dismiss");
    return;
  }
  openInEditorSlot(token);
}

void FileManager::editorDismissed() {
  view();
  contentView_->setHidden(true);
  // A tab never shown has no list screen, hence the null test.
  for (const auto& list : {fileList(), downloadList()}) {
    if (list) list->refresh();
  }
  // This object observes the notification as well, and its handler switches to the Documents tab.
  platform::NotificationCenter::defaultCenter().post(kShowFileManagerNotification, this);
}

}  // namespace tandor
