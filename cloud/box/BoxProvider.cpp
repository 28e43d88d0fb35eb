/*
 * Shows one Box folder as rows and runs operations on it through the shared client. The first
 * getItems returns nothing and requests a listing; the reply fills folderModel_ and fileList_
 * together and announces the update. Row indexes address folderModel_, so an operation finds its
 * entry there before it sends a request, and a change that succeeds lists the folder again. Reply
 * handlers hold a weak pointer, so a reply that arrives after the provider is gone is dropped.
 * Session notifications start the sign-in or store the refresh token, and a completed sign-in
 * lists afresh.
 */
#include "cloud/box/BoxProvider.h"

#include <filesystem>

#include "cloud/box/BoxToken.h"
#include "cloud/shared/CloudAnnouncements.h"
#include "cloud/shared/MessageText.h"
#include "common/FileNames.h"
#include "files/providers/FileListProvider.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/FileDownload.h"
#include "platform/services/Keychain.h"

namespace tandor {

namespace fs = std::filesystem;
using platform::localized;
using platform::text::format;

namespace {

// What the alert of a download that failed says: a full disk as such.
std::string downloadFailure(const platform::CloudReply& reply) {
  // Only a full disk shows the download's own message; other failures, and a reply without an
  // error object, get the general text.
  bool full = reply.error && reply.error->code == platform::kFileDownloadErrorNoSpace;
  return localized(full ? reply.error->message : "Unable to download file");
}

constexpr const char* kConnectionAlert =
    "Could not access your box account at this time. Please check your internet connection and try again";

platform::BoxClient& client() { return platform::BoxClient::shared(); }

bool exists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  // So does a path that cannot be examined, because its type is then something other than
  // not_found.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

}  // namespace

std::shared_ptr<BoxProvider> BoxProvider::init(const std::string& folderKey) {
  client().setClientCredentials(kClientId, kClientSecret);
  // This runs for every provider, those of folder rows included, as they share one session.
  // Without a stored token the session is left as it is.
  if (auto stored = platform::Keychain::valueForItem(kKeychainItem); stored && !stored->empty()) {
    client().session()->setRefreshToken(*stored);
  }
  std::shared_ptr<BoxProvider> provider(new BoxProvider(folderKey));
  // observeSession relies on weak_from_this, which is empty until a shared_ptr owns the object, so
  // the constructor could not call it.
  provider->observeSession();
  return provider;
}

BoxProvider::~BoxProvider() { observers_.clear(); }

void BoxProvider::observeSession() {
  auto& center = platform::NotificationCenter::defaultCenter();
  const void* session = client().session().get();
  std::weak_ptr<BoxProvider> weak = weak_from_this();
  auto loggedOut = [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->boxDidGetLoggedOut();
  };
  auto refreshed = [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->boxAPITokensDidRefresh();
  };
  observers_.push_back(center.addObserver(platform::kBoxSessionAuthenticationErrorNotification, session, loggedOut));
  observers_.push_back(center.addObserver(platform::kBoxSessionRefreshErrorNotification, session, loggedOut));
  observers_.push_back(center.addObserver(platform::kBoxSessionAuthenticatedNotification, session, refreshed));
  observers_.push_back(center.addObserver(platform::kBoxSessionTokensRefreshedNotification, session, refreshed));
}

void BoxProvider::boxAPITokensDidRefresh() {
  platform::Keychain::setValueForItem(kKeychainItem, client().session()->refreshToken());
}

void BoxProvider::boxDidGetLoggedOut() {
  // The authentication error and the refresh error both lead here; while one sign-in is under way,
  // a further error must not put up a second screen.
  if (isLoggingIn_) return;
  isLoggingIn_ = true;
  signInScreen_ = std::make_shared<platform::OAuth2SignInScreen>(client().session(), "");
  std::weak_ptr<BoxProvider> weak = weak_from_this();
  signInScreen_->onRedirect = [weak](const std::string& redirect) {
    auto self = weak.lock();
    if (!self) return;
    platform::OAuth2SignInScreen::dismissFromRootScreen();
    // The sign-in lasts until the code is exchanged: a listing asked for meanwhile would go
    // without a token and bring up another sign-in.
    client().performAuthorizationCodeGrant(redirect, [weak](const std::optional<platform::HttpError>& error) {
      auto self = weak.lock();
      if (!self) return;
      // Cleared on failure too: left set, it would keep getItems from requesting a listing and
      // block later sign-ins.
      self->isLoggingIn_ = false;
      if (error) {
        self->alert(error->message);
        return;
      }
      // The old rows go first, since getItems would otherwise return them and request nothing.
      self->fileList_.reset();
      self->getItems();
    });
  };
  signInScreen_->onCancel = [weak] {
    if (auto self = weak.lock()) self->isLoggingIn_ = false;
    platform::OAuth2SignInScreen::dismissFromRootScreen();
  };
  signInScreen_->presentOnRootScreen();
}

// ---- Listing ----

std::vector<std::shared_ptr<ListItem>> BoxProvider::getItems() {
  // Unset means that no listing has arrived yet. An empty folder has a list that is set but holds
  // no rows, so it is not requested over and over.
  if (!fileList_) {
    // While the sign-in screen is up a request could only be refused again.
    if (!listingRequested_ && !isLoggingIn_) getFoldersAsync();
    return {};
  }
  return *fileList_;
}

void BoxProvider::getFoldersAsync() {
  postShowActivity(this, localized("Loading..."));
  listingRequested_ = true;
  std::weak_ptr<BoxProvider> weak = weak_from_this();
  client().folderItems(
      folderId(), [weak](const std::optional<platform::BoxCollection>& collection, const platform::CloudReply& reply) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the 401 check, so that the getItems call after the sign-in can send a new
        // request.
        self->listingRequested_ = false;
        // A refusal for lack of authorization brings up the sign-in screen instead of an alert.
        if (!collection && reply.status() == 401) {
          postHideActivity(self.get());
          return;
        }
        self->folderRetrievalCallback(collection);
      });
}

void BoxProvider::folderRetrievalCallback(const std::optional<platform::BoxCollection>& collection) {
  postHideActivity(this);
  // A failed listing leaves the earlier rows and folderModel_ in place.
  if (!collection) {
    alert(localized(kConnectionAlert));
    return;
  }
  std::vector<std::shared_ptr<ListItem>> rows;
  auto self = shared_from_this();
  for (std::size_t i = 0; i < collection->entries.size(); ++i) {
    const auto& entry = collection->entries[i];
    auto row = std::make_shared<ListItem>();
    row->setDescription(entry.name);
    row->setParentListProvider(self);
    // The index is the entry's position in the collection, files and folders mixed: the third
    // entry gets 2, and entryAt(2) finds it again.
    row->setListIndex(static_cast<std::int32_t>(i));
    if (entry.isFolder()) row->setSubListProvider(init(entry.id));
    rows.push_back(std::move(row));
  }
  // Model and rows change together and before the announcement, so that indexes read from the new
  // rows fit folderModel_.
  folderModel_ = collection;
  fileList_ = std::move(rows);
  postListUpdate(this);
}

// Returns nullptr before the first listing and for an index out of range. The pointer reaches into
// folderModel_ and is invalid once another listing replaces it, so callers use it at once and
// never capture it in a reply handler.
const platform::BoxItem* BoxProvider::entryAt(int index) const {
  if (!folderModel_ || index < 0 || index >= static_cast<int>(folderModel_->entries.size())) return nullptr;
  return &folderModel_->entries[static_cast<std::size_t>(index)];
}

// Builds the reply handler shared by delete, new folder and rename. On success it requests the
// listing; with hideOnSuccess false the activity notice stays until that listing's reply takes it
// down, with true it is taken down as soon as the request is sent. A 401 hides the notice without
// an alert, as it does for a listing.
std::function<void(const platform::CloudReply&)> BoxProvider::listAgainWhenDone(bool hideOnSuccess) {
  std::weak_ptr<BoxProvider> weak = weak_from_this();
  return [weak, hideOnSuccess](const platform::CloudReply& reply) {
    auto self = weak.lock();
    if (!self) return;
    if (!reply.ok()) {
      postHideActivity(self.get());
      if (reply.status() != 401) self->alert(reply.error->message);
      return;
    }
    self->getFoldersAsync();
    if (hideOnSuccess) postHideActivity(self.get());
  };
}

// ---- Operations ----

void BoxProvider::deleteItemAtIndex(int index) {
  const platform::BoxItem* entry = entryAt(index);
  if (!entry) return;
  postShowActivity(this, format("Deleting %s...", entry->name.c_str()));
  if (entry->isFile()) {
    client().deleteFile(entry->id, listAgainWhenDone(false));
  } else if (entry->isFolder()) {
    client().deleteFolder(entry->id, true, listAgainWhenDone(false));
  } else {
    // An entry that is neither file nor folder sends no request, so no reply would take down the
    // notice raised above.
    postHideActivity(this);
  }
}

void BoxProvider::createFolder(const std::string& name) {
  postShowActivity(this, format("Creating folder %s...", name.c_str()));
  client().createFolder(name, folderId(), listAgainWhenDone(false));
}

void BoxProvider::renameItemAtIndex(const std::string& name, int index) {
  const platform::BoxItem* entry = entryAt(index);
  if (!entry) return;
  postShowActivity(this, format("Renaming %s...", entry->name.c_str()));
  if (entry->isFile()) {
    client().renameFile(entry->id, name, listAgainWhenDone(true));
  } else if (entry->isFolder()) {
    client().renameFolder(entry->id, name, listAgainWhenDone(true));
  } else {
    postHideActivity(this);
  }
}

void BoxProvider::copyItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int) {
  const platform::BoxItem* entry = entryAt(index);
  if (!entry) return;
  if (entry->isFolder()) {
    alert(localized("We do not support downloading of folders"));
    return;
  }
  auto folder = std::dynamic_pointer_cast<FileListProvider>(destination);
  if (!folder) return;
  // The service's name goes through safeFileName so that it forms a single entry of the chosen
  // folder.
  std::string target = folder->path() + "/" + filenames::safeFileName(entry->name);
  if (exists(target)) {
    alert(fillMessage(localized("File %@ at destination already exists."), {entry->name}));
    return;
  }
  std::weak_ptr<BoxProvider> weak = weak_from_this();
  client().downloadFile(entry->id, target, [weak](const platform::CloudReply& reply) {
    auto self = weak.lock();
    if (!self) return;
    if (!reply.ok()) self->alert(downloadFailure(reply));
    postHideActivity(self.get());
  });
}

void BoxProvider::uploadItemAtIndex(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  postShowActivity(this, fillMessage(localized("Uploading %@..."), {name}));
  std::weak_ptr<BoxProvider> weak = weak_from_this();
  client().uploadFile(path, name, folderId(), [weak](const platform::CloudReply& reply) {
    auto self = weak.lock();
    if (!self) return;
    if (reply.ok()) {
      self->getFoldersAsync();
    } else {
      // Status 409 is a conflict, here a name already taken in the folder, and gets its own text.
      self->alert(
          localized(reply.status() == 409 ? "There is a duplicate filename already." : "Failed to upload file"));
    }
    postHideActivity(self.get());
  });
}

void BoxProvider::uploadFolder(const std::shared_ptr<IListProvider>&) {
  alert(localized("We currently do not support uploading of a folder"));
}

void BoxProvider::createFileWithName(const std::string& sourcePath, const std::string& newName) {
  // Only the last component names the new file: "drafts/plan.txt" is uploaded as "plan.txt".
  std::string name = fs::path(newName).filename().string();
  postShowActivity(this, format("Creating file %s...", name.c_str()));
  std::weak_ptr<BoxProvider> weak = weak_from_this();
  client().uploadFile(sourcePath, name, folderId(), [weak](const platform::CloudReply& reply) {
    auto self = weak.lock();
    if (!self) return;
    if (reply.ok()) {
      self->getFoldersAsync();
    } else {
      self->alert(localized("Failed to create file"));
    }
    postHideActivity(self.get());
  });
}

void BoxProvider::getStreamableURL(int index) {
  const platform::BoxItem* entry = entryAt(index);
  if (!entry) return;
  if (entry->isFolder()) {
    alert(localized("We do not support downloading of folders"));
    return;
  }
  if (!entry->isFile()) return;
  currentStreamablePath_ = (platform::AppFolders::temporary() / filenames::safeFileName(entry->name)).string();
  auto& defaults = platform::UserDefaults::standard();
  // The file shown before goes (a download never replaces a file, so one of the same name too).
  if (auto previous = defaults.stringForKey(kStreamDefaultsKey)) {
    std::error_code ec;
    fs::remove(*previous, ec);
  }
  // The path is recorded before the download starts, so the next call removes this copy whatever
  // became of the download. The removal above ignores errors, as the file may be gone already.
  defaults.setString(kStreamDefaultsKey, currentStreamablePath_);
  std::weak_ptr<BoxProvider> weak = weak_from_this();
  client().downloadFile(entry->id, currentStreamablePath_, [weak](const platform::CloudReply& reply) {
    auto self = weak.lock();
    if (!self) return;
    if (reply.ok()) {
      // The folder key becomes the token's path and the local copy its url, which also supplies
      // the descriptive name.
      BoxToken token(self->currentPath_, self->currentStreamablePath_);
      postStartPlayStream(self.get(), token);
    } else {
      self->alert(downloadFailure(reply));
    }
    postHideActivity(self.get());
  });
  postShowActivity(this, localized("Downloading to temporary file for display"));
}

void BoxProvider::logoutRemoteProvider(const std::optional<std::string>&) {
  // The session is shared, so this signs out every provider. The keychain item must go as well, or
  // the next init would put the stored token back into the session.
  client().session()->setRefreshToken(kSignedOutRefreshToken);
  client().session()->setAccessToken(kSignedOutAccessToken);
  platform::Keychain::removeItem(kKeychainItem);
}

void BoxProvider::alert(const std::string& message) { showAccountAlert("Message", message); }

}  // namespace tandor
