// The file manager's answers to its list screens: taps, long presses and toolbar actions, and
// the archive extraction that a tap on a local archive starts.
#include "cloud/box/BoxProvider.h"
#include "cloud/dropbox/DropboxProvider.h"
#include "cloud/google/GoogleDocsProvider.h"
#include "common/CommonUtils.h"
#include "filemanager/FileManager.h"
#include "platform/foundation/Bundle.h"

namespace tandor {

namespace fs = std::filesystem;
using platform::localized;

// The list screens share this one handler, and the sender's address tells them apart. A screen
// that doesn't exist yields a null pointer, which never equals the address of a real controller.
// Senders that match none of the known lists are ignored.
void FileManager::itemSelectedFromController(const std::shared_ptr<ListItem>& item, ListController& controller) {
  if (!item) return;
  if (&controller == playlistChooser_.get()) {
    chooserRowSelected(item);
    return;
  }
  if (&controller == playlistList().get()) {
    playlistRowSelected(item, controller);
    return;
  }
  // Only a download's own row stops here; other rows of that screen go on and are treated like
  // rows of the file list.
  if (&controller == downloadList().get() && dynamic_cast<DownloadListItem*>(item.get())) return;
  if (&controller == remoteList().get()) {
    // An account's file plays through its provider, as in Documents; the fixed rows and folders
    // open nothing.
    if (!item->isFolder()) streamAccountFile(*item);
    return;
  }
  bool fileListScreen = &controller == fileList().get() || &controller == downloadList().get();
  if (!fileListScreen) return;
  // The extension alone decides whether a row is an archive; the contents are not looked at. A
  // null owner means the row's parent is not a file list provider, so there is no folder path to
  // open or extract from.
  auto kind = archives::archiveKindForExtension(CommonUtils::getFileExtension(item->description()));
  auto owner = std::dynamic_pointer_cast<FileListProvider>(item->parentListProvider());
  if (!kind) {
    if (owner && !item->isFolder()) {
      openLocalFile(owner->path() + "/" + item->description());
    } else if (&controller == fileList().get()) {
      streamAccountFile(*item);
    }
    return;
  }
  if (!owner) {
    showInformation("Extract Message", "You need to download to your device before extracting.", "Dismiss");
    return;
  }
  startExtraction(*kind, owner->path(), item->description(), controller);
}

void FileManager::openLocalFile(const std::string& path) {
  // The player chooses the display by the name: the movie player, the document view (pictures,
  // text, PDF) or the media engine (music and other video).
  showTab(kTabPlayer);
  player_->playFile(path);
}

// Returns true once a provider has been asked for the address, which doesn't yet mean that
// anything plays, and false for any other parent. Dropbox is asked by path and the player's tab is
// shown at once; Box and Google Docs are asked by the row's index, with no tab change here.
bool FileManager::streamAccountFile(const ListItem& item) {
  auto owner = item.parentListProvider();
  if (auto dropbox = std::dynamic_pointer_cast<DropboxProvider>(owner)) {
    showTab(kTabPlayer);
    dropbox->getStreamableURL(dropbox->currentPath() + "/" + item.description());
    return true;
  }
  if (auto box = std::dynamic_pointer_cast<BoxProvider>(owner)) {
    box->getStreamableURL(item.listIndex());
    return true;
  }
  if (auto docs = std::dynamic_pointer_cast<GoogleDocsProvider>(owner)) {
    docs->getStreamableURL(item.listIndex());
    return true;
  }
  return false;
}

void FileManager::startExtraction(archives::ArchiveKind kind, const std::string& folder, const std::string& title,
                                  ListController& controller) {
  auto job = archives::makeExtractionJob(kind, folder, title);
  // Made before the thread starts, so the folder is already there when the list is refreshed
  // below, even if the extraction is still running.
  if (kind != archives::ArchiveKind::Gzip) archives::makeDestinationFolder(job);
  showActivityView(archives::noticeText(job));
  std::weak_ptr<FileManager> weak = std::static_pointer_cast<FileManager>(shared_from_this());
  // The thread works on its own copy of the job and holds the file manager weakly. The result
  // returns to the main thread because it changes the interface; if the file manager is gone by
  // then, no message appears.
  extractionThreads_.start([job, weak] {
    auto result = archives::extractInBackground(job);
    platform::RunLoop::main().performOnMainThread([weak, result] {
      if (auto self = weak.lock()) self->threadDoneMessage(result);
    });
  });
  controller.refresh();
}

// Ends the activity view that startExtraction put up, then shows the title and message the
// extraction reported.
void FileManager::threadDoneMessage(const archives::ExtractionResult& result) {
  hideActivityView();
  auto alert = std::make_shared<platform::AlertView>(result.title, result.message, this, localized("Ok"));
  alert->setTag(kInformationAlertTag);
  alert->show();
}

void FileManager::longPressFromController(const std::shared_ptr<ListItem>& item, ListController&) {
  auto owner = item ? std::dynamic_pointer_cast<FileListProvider>(item->parentListProvider()) : nullptr;
  if (!owner) return;
  // Kept in a member because the controller has to outlive this call while its menu is open.
  documentController_ =
      platform::DocumentInteractionController::interactionControllerWithURL(owner->path() + "/" + item->description());
  documentController_->presentOpenInMenuFromRectInViewAnimated(platform::Rect(), view().get(), true);
}

// Actions arrive as their localized titles, so a button's title must come from the same key that
// is compared here. "New" works without a row, "Add to Playlist" needs one, and the pressed button
// anchors the popover.
void FileManager::actionSelectedActionItemFromController(platform::BarButtonItem& sender, const std::string& action,
                                                         const std::shared_ptr<ListItem>& item, ListController&) {
  if (action == localized("New")) {
    newPlaylistPrompt();
  } else if (action == localized("Add to Playlist") && item) {
    showPlaylistChooser(&sender, nullptr);
  }
}

}  // namespace tandor
