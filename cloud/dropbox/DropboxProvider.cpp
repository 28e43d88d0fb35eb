/*
 * Lists one Dropbox folder and runs its file operations through a REST client that has this
 * provider as its delegate. An operation typically raises an activity notice and sends a request;
 * the matching restClient callback takes the notice down, alerts on failure and, where the folder
 * may have changed, loads the metadata again. The metadata reply fills fileList_, whose positions
 * are the indexes the operations take, and announces the update; until then getItems returns
 * nothing. The session and the count of running downloads are shared by all providers, and a
 * listing creates a further provider for each subfolder.
 */
#include "cloud/dropbox/DropboxProvider.h"

#include <filesystem>

#include "cloud/dropbox/DropboxToken.h"
#include "cloud/shared/CloudAnnouncements.h"
#include "cloud/shared/MessageText.h"
#include "common/CommonUtils.h"
#include "common/FileNames.h"
#include "common/SharedNotifications.h"
#include "files/providers/FileListProvider.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"

namespace tandor {

namespace fs = std::filesystem;
using platform::localized;

namespace {

// Shared by every provider of the account: downloads into local folders still running.
int pendingDownloadCount = 0;

platform::DropboxSession& session() { return platform::DropboxSession::shared(); }

std::string lastComponent(const std::string& path) { return fs::path(path).filename().string(); }

// Gives the whole percentage as text, because fillMessage is handed strings: 0.256 becomes "26".
std::string percent(double progress) { return platform::text::format("%.0f", progress * 100.0); }

// A link whose target is gone counts as existing, and so does a path that cannot be examined: only
// a definite not_found leaves the name free.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

}  // namespace

std::shared_ptr<DropboxProvider> DropboxProvider::init(const std::string& path) {
  session().setAppKeyAndSecret(kAppKey, kAppSecret);
  pendingDownloadCount = 0;
  return std::shared_ptr<DropboxProvider>(new DropboxProvider(path));
}

DropboxProvider::~DropboxProvider() {
  // The client was given a raw pointer to this provider. It is taken back here, or a late reply
  // would call into a destroyed object.
  if (restClient_) restClient_->setDelegate(nullptr);
}

int DropboxProvider::pendingDownloads() { return pendingDownloadCount; }

platform::DropboxRestClient* DropboxProvider::restClient() {
  // The client is made on first use, once the session is linked. Until then the result is nullptr,
  // which callers must test for.
  if (!restClient_ && session().isLinked()) {
    restClient_ = platform::DropboxRestClient::initWithSession(session());
    restClient_->setDelegate(this);
  }
  return restClient_.get();
}

platform::DropboxRestClient* DropboxProvider::clientOrAlert() {
  auto* client = restClient();
  if (!client) {
    // Callers raise their notice before they ask for the client. Without one no reply will come to
    // take the notice down, so it is hidden here and callers need only skip the request.
    postHideActivity(this);
    alert(platform::kDropboxNotLinkedDescription);
  }
  return client;
}

void DropboxProvider::loadMetadata() {
  // Without a client nothing is requested and no alert appears, unlike with clientOrAlert.
  if (auto* client = restClient()) client->loadMetadata(currentPath_);
}

// The index counts rows as shown, folders first, and not entries in the service's order. Returns
// nullptr before the first listing and for an index out of range.
std::shared_ptr<ListItem> DropboxProvider::rowAt(int index) const {
  if (!fileList_ || index < 0 || index >= static_cast<int>(fileList_->size())) return nullptr;
  return (*fileList_)[static_cast<std::size_t>(index)];
}

std::pair<std::string, std::string> DropboxProvider::currentCredentials() const {
  // Before the account information arrived, the session's linked account is the one.
  auto users = session().userIds();
  auto userId = currentUserID_ ? currentUserID_ : users.empty() ? std::nullopt : std::optional(users.front());
  auto credentials = userId ? session().credentialStoreForUserId(*userId) : std::nullopt;
  // Without a user id, or without stored credentials for it, both strings come back empty.
  if (!credentials) return {};
  return {credentials->accessToken, credentials->accessTokenSecret};
}

void DropboxProvider::alert(const std::string& message) { showAccountAlert("Dropbox Message", message); }

// ---- Listing ----

std::vector<std::shared_ptr<ListItem>> DropboxProvider::getItems() {
  // With no account linked, linking is started and the list stays empty; a later getItems call
  // does the loading.
  if (!session().isLinked()) {
    session().link();
    return {};
  }
  // The request flag keeps repeated calls from asking twice. A failure clears it while the id is
  // still unset, so the next getItems tries again.
  if (!currentUserID_ && !accountInfoRequested_) loadAccountInfo();
  if (fileList_) return *fileList_;
  // Calls made while a listing is on its way fall through to the empty result instead of sending
  // another request.
  if (!listingRequested_) {
    listingRequested_ = true;
    loadMetadata();
    postShowActivity(this, localized("Loading files from Dropbox..."));
  }
  return {};
}

void DropboxProvider::loadAccountInfo() {
  if (auto* client = restClient()) {
    accountInfoRequested_ = true;
    client->loadAccountInfo();
  }
}

void DropboxProvider::restClientLoadedAccountInfo(const std::string& userId) {
  accountInfoRequested_ = false;
  currentUserID_ = userId;
}

void DropboxProvider::restClientLoadAccountInfoFailedWithError(const platform::DropboxError&) {
  accountInfoRequested_ = false;
}

void DropboxProvider::restClientLoadedMetadata(const platform::DropboxMetadata& metadata) {
  listingRequested_ = false;
  postHideActivity(this);
  // Metadata of a single file holds no folder contents, so the rows stay as they were.
  if (!metadata.isDirectory) return;
  std::vector<std::shared_ptr<ListItem>> rows;
  auto self = shared_from_this();
  // Two passes put folders before files and keep the service's order within each group: b.txt,
  // Pics, a.txt, Docs become Pics, Docs, b.txt, a.txt.
  for (bool folders : {true, false}) {
    for (const auto& entry : metadata.contents) {
      if (entry.isDirectory != folders) continue;
      auto row = std::make_shared<ListItem>();
      row->setDescription(entry.filename());
      row->setParentListProvider(self);
      if (folders) row->setSubListProvider(init(entry.path));
      rows.push_back(std::move(row));
    }
  }
  fileList_ = std::move(rows);
  // Set before the announcement, so that a refresh called in answer to the update finds fresh rows
  // and requests nothing.
  refreshed_ = true;
  postListUpdate(this);
}

void DropboxProvider::restClientLoadMetadataFailedWithError(const platform::DropboxError& error) {
  // With the flag cleared, getItems can ask again if there are no rows yet; rows from an earlier
  // listing stay.
  listingRequested_ = false;
  postHideActivity(this);
  alert(fillMessage("Error loading metadata: %@", {error.localizedDescription()}));
}

void DropboxProvider::refresh() {
  // A listing that has just arrived pays for one refresh. After it the first call only clears the
  // flag, and the second loads the metadata and sets the flag again, so the call after that is
  // skipped too.
  if (refreshed_) {
    refreshed_ = false;
    return;
  }
  loadMetadata();
  refreshed_ = true;
}

// ---- Delete, new folder, rename ----

void DropboxProvider::deleteItemAtIndex(int index) {
  auto row = rowAt(index);
  if (!row) return;
  std::string path = entryPath(row->description());
  // The two protected folders are recognized by their whole path, with two leading slashes and the
  // localized name. A change to the form entryPath returns, or to these translations, affects the
  // match.
  if (path == fillMessage("//%@", {localized("Export")})) {
    alert(localized("You cannot delete the Export folder."));
    return;
  }
  if (path == fillMessage("//%@", {localized("Original")})) {
    alert(localized("You cannot delete the Original folder."));
    return;
  }
  postShowActivity(this, fillMessage("%@ %@...", {localized("Deleting "), lastComponent(path)}));
  if (auto* client = clientOrAlert()) client->deletePath(path);
}

void DropboxProvider::restClientDeletedPath(const std::string&) {
  postHideActivity(this);
  loadMetadata();
}

void DropboxProvider::restClientDeletePathFailedWithError(const platform::DropboxError& error) {
  postHideActivity(this);
  alert(error.localizedDescription());
  // The reload after a failure brings the rows back in line with what the service holds, for
  // instance when the item was already gone.
  loadMetadata();
}

void DropboxProvider::createFolder(const std::string& name) {
  postShowActivity(this, fillMessage("Creating folder %@...", {name}));
  if (auto* client = clientOrAlert()) client->createFolder(entryPath(name));
}

void DropboxProvider::restClientCreatedFolder(const platform::DropboxMetadata&) {
  postHideActivity(this);
  loadMetadata();
}

void DropboxProvider::restClientCreateFolderFailedWithError(const platform::DropboxError& error) {
  postHideActivity(this);
  alert(error.localizedDescription());
}

void DropboxProvider::renameItemAtIndex(const std::string& name, int index) {
  auto row = rowAt(index);
  if (!row) return;
  // A file's new name needs an extension, so "report" is refused and "report.pdf" accepted.
  // Folders are exempt.
  if (!row->isFolder() && !CommonUtils::getFileExtension(name)) {
    alert(
        localized("Your renamed file does not have an extension. Please rename with valid extension so that the "
                  "file can be open"));
    return;
  }
  postShowActivity(this, fillMessage("Renaming %@ to %@...", {row->description(), name}));
  // A rename is a move between two paths of the same folder.
  if (auto* client = clientOrAlert()) client->moveFrom(entryPath(row->description()), entryPath(name));
}

void DropboxProvider::restClientMovedPath(const std::string&, const std::string&) {
  postHideActivity(this);
  loadMetadata();
}

void DropboxProvider::restClientMovePathFailedWithError(const platform::DropboxError& error) {
  postHideActivity(this);
  alert(error.localizedDescription());
  loadMetadata();
}

// ---- Download into a local folder ----

void DropboxProvider::copyItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int) {
  download(index, destination, "File %@ at destination already exists.", localized("Downloading %@ to %@ folder..."),
           true);
}

void DropboxProvider::moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int) {
  // Differs from the copy only in its texts: the file is downloaded and its original stays in
  // Dropbox.
  download(index, destination, localized("File %@ at destination already exists."),
           localized("Downloading %@ from Dropbox..."), false);
}

// Shared by copy and move. activityNamesFolder must be true just when activityText has a second
// placeholder, which then receives the local folder's name.
void DropboxProvider::download(int index, const std::shared_ptr<IListProvider>& destination,
                               const std::string& existsText, const std::string& activityText,
                               bool activityNamesFolder) {
  auto folder = std::dynamic_pointer_cast<FileListProvider>(destination);
  auto row = rowAt(index);
  if (!folder || !row) return;
  const std::string& title = row->description();
  // The service's title becomes one entry of the chosen folder, never a path leading out of it.
  std::string target = folder->path() + "/" + filenames::safeFileName(title);
  if (exists(target)) {
    alert(fillMessage(existsText, {title}));
    return;
  }
  postShowActivity(this, activityNamesFolder ? fillMessage(activityText, {title, lastComponent(folder->path())})
                                             : fillMessage(activityText, {title}));
  if (auto* client = clientOrAlert()) {
    // Counted only once there is a client: without a request no callback would lower the count
    // again, and the batch would not reach zero.
    ++pendingDownloadCount;
    client->loadFile(entryPath(title), target);
  }
}

void DropboxProvider::restClientLoadProgressForFile(double progress, const std::string& destPath) {
  postShowActivity(this, fillMessage(localized("Downloading %@\n%.0f%% completed..."),
                                     {lastComponent(destPath), percent(progress)}));
}

void DropboxProvider::restClientLoadedFile(const std::string& destPath) {
  // A provider made meanwhile resets the count; a download that ends after that ends the batch.
  pendingDownloadCount = std::max(0, pendingDownloadCount - 1);
  // The last download of a batch reloads the listing and hides the notice. With three running, the
  // first to finish leaves 2 and shows that number, the next leaves 1, and the third gets here
  // with 0.
  if (pendingDownloadCount == 0) {
    loadMetadata();
    postHideActivity(this);
  } else {
    postShowActivity(this, fillMessage(localized("%@ downloaded...\n%d files remaining"),
                                       {lastComponent(destPath), std::to_string(pendingDownloadCount)}));
  }
  postListUpdate(this);
}

void DropboxProvider::restClientLoadFileFailedWithError(const platform::DropboxError& error) {
  platform::logError(fillMessage("There was an error loading the file - %@", {error.localizedDescription()}));
  // A failed download leaves the batch like a finished one. Otherwise the count would stay above
  // zero and the notice would remain after the others had ended.
  pendingDownloadCount = std::max(0, pendingDownloadCount - 1);
  if (pendingDownloadCount == 0) postHideActivity(this);
  alert(error.localizedDescription());
  loadMetadata();
}

// ---- Upload ----

void DropboxProvider::uploadItemAtIndex(const std::string& path) {
  postShowActivity(this, fillMessage(localized("Uploading %@ to\n%@..."), {lastComponent(path), currentPath_}));
  // A successful upload returns through restClientUploadedFile, the same callback
  // createFileWithName leads to; the source path tells the two apart there.
  if (auto* client = clientOrAlert()) client->uploadFile(lastComponent(path), currentPath_, std::nullopt, path);
}

void DropboxProvider::uploadFolder(const std::shared_ptr<IListProvider>&) {
  alert(localized("We currently do not support uploading of a folder"));
}

void DropboxProvider::createFileWithName(const std::string& sourcePath, const std::string& newName) {
  std::string name = lastComponent(newName);
  postShowActivity(this, fillMessage(localized("Creating %@ in %@..."), {name, currentPath_}));
  if (auto* client = clientOrAlert()) client->uploadFile(name, currentPath_, std::nullopt, sourcePath);
}

void DropboxProvider::restClientUploadProgressForFile(double progress, const std::string&, const std::string& srcPath) {
  postShowActivity(
      this, fillMessage(localized("Uploading %@\n%.0f%% completed..."), {lastComponent(srcPath), percent(progress)}));
}

void DropboxProvider::restClientUploadedFile(const std::string& destPath, const std::string& srcPath) {
  postHideActivity(this);
  loadMetadata();
  // A new document made from the application's template goes to the editor.
  auto extension = CommonUtils::getFileExtension(lastComponent(srcPath));
  std::string templatePath = extension ? platform::AppFolders::resourcePath("newdoc", *extension).string() : "";
  // An empty template path must be ruled out first, because find matches an empty string in any
  // source path and every upload would then open the editor. Other uploads end here, with the
  // listing already requested.
  if (templatePath.empty() || srcPath.find(templatePath) == std::string::npos) return;
  auto [key, secret] = currentCredentials();
  // There is no streamable address at this point, so the Dropbox path also fills the place where
  // the display token carries its url.
  DropboxToken token(destPath, key, secret, destPath);
  platform::NotificationCenter::defaultCenter().post(kShowDocumentsinEditorNotification, this,
                                                     {{kFileTokenKey, platform::Value(token.getSerializedToken())}});
}

void DropboxProvider::restClientUploadFileFailedWithError(const platform::DropboxError& error) {
  postHideActivity(this);
  alert(error.localizedDescription());
  loadMetadata();
}

// ---- Display ----

void DropboxProvider::getStreamableURL(const std::string& path) {
  // No notice is raised for this request, so its callbacks have none to hide.
  if (auto* client = clientOrAlert()) client->loadStreamableURL(path);
}

void DropboxProvider::restClientLoadedStreamableURL(const std::string& url, const std::string& path) {
  currentStreamableURL_ = url;
  auto [key, secret] = currentCredentials();
  // The token carries the account's key and secret along with the address. They are looked up when
  // the reply arrives, so they belong to the account known at that moment.
  DropboxToken token(path, key, secret, url);
  postStartPlayStream(this, token);
}

void DropboxProvider::restClientLoadStreamableURLFailedWithError(const platform::DropboxError& error) {
  alert(error.localizedDescription());
}

// ---- Sign-out ----

void DropboxProvider::logoutRemoteProvider(const std::optional<std::string>&) {
  // This ends the link for every provider, since they share the session; the next getItems that
  // finds it unlinked starts linking again.
  session().unlinkAll();
  // The next account linked may be another one: its id is asked for again.
  currentUserID_.reset();
  alert(localized("You are now signed out of Dropbox"));
}

}  // namespace tandor
