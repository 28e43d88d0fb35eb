/*
 * Lists one Google Docs folder and carries out the user's work on it: delete, new folder, rename,
 * download, upload, display and sign-out. getItems is the way in: it restores the stored
 * authorization or opens the sign-in screen, then returns the cached rows or starts a fetch whose
 * result arrives later through a list update. The fetched feed is the source of the rows, and each
 * row keeps the feed index of its entry, because folders are sorted to the front. The REST client
 * exists only after a first fetch, so operations called before it do nothing or raise an alert.
 * Replies hold the provider weakly and are dropped once it is gone.
 */
#include "cloud/google/GoogleDocsProvider.h"

#include <filesystem>

#include "cloud/google/GoogleDocsToken.h"
#include "cloud/google/GoogleDocsUploadTypes.h"
#include "cloud/shared/CloudAnnouncements.h"
#include "cloud/shared/MessageText.h"
#include "common/CommonUtils.h"
#include "common/FileNames.h"
#include "common/MimeTypes.h"
#include "files/providers/FileListProvider.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/services/Keychain.h"
#include "platform/ui/Label.h"

namespace tandor {

namespace fs = std::filesystem;
using platform::localized;

namespace {

// Shared by every provider of the account: downloads into local folders still running.
int pendingDownloadCount = 0;

// The link itself is examined, not its target, so a dangling symbolic link still counts as an
// existing name. A path that can't be examined for another reason, such as denied access, counts
// as existing too, which makes the copy refuse rather than write.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

std::string errorText(const platform::CloudReply& reply) { return reply.error ? reply.error->message : ""; }

// The first table entry with exactly this extension wins; a name without an extension, or with an
// unlisted one, gets the fallback type.
std::string guessedMimeType(const std::string& path) {
  auto extension = CommonUtils::getFileExtension(fs::path(path).filename().string());
  if (extension) {
    for (const auto& entry : mime::table()) {
      if (entry.extension == *extension) return std::string(entry.type);
    }
  }
  return kFallbackUploadMimeType;
}

}  // namespace

// Providers have to be owned by a shared_ptr: updateUI calls shared_from_this, and the callbacks
// take weak_from_this.
std::shared_ptr<GoogleDocsProvider> GoogleDocsProvider::init(const std::string& folderKey) {
  pendingDownloadCount = 0;
  return std::shared_ptr<GoogleDocsProvider>(new GoogleDocsProvider(folderKey));
}

int GoogleDocsProvider::pendingDownloads() { return pendingDownloadCount; }

// Matches the start of the resource id, so "spreadsheet:abc" gives "ods". Plain files and unknown
// kinds both give an empty string, which makes the copy leave the file name as it is.
std::string GoogleDocsProvider::exportFormatForResourceId(const std::string& resourceId) {
  static const std::pair<const char*, const char*> kFormats[] = {
      {"spreadsheet", "ods"}, {"document", "odt"}, {"presentation", "ppt"},
      {"drawing", "odg"},     {"file", ""},        {"pdf", "pdf"}};
  for (const auto& [prefix, format] : kFormats) {
    if (resourceId.starts_with(prefix)) return format;
  }
  return "";
}

// ---- Sign-in ----

void GoogleDocsProvider::loadAuthorization() {
  // The session is made before the keychain is read, so authorizer_ is set even when nothing
  // usable is stored. getItems relies on that when it asks canAuthorize straight afterwards.
  authorizer_ = platform::GoogleDocsClient::makeSession(kClientId, kClientSecret);
  auto stored = platform::Keychain::valueForItem(kKeychainItem);
  auto value = stored ? platform::Value::fromJSON(*stored) : std::nullopt;
  if (!value || !value->isDictionary()) return;
  authorizer_->setAccessToken((*value)["access_token"].stringValue().value_or(""));
  authorizer_->setRefreshToken((*value)["refresh_token"].stringValue().value_or(""));
  authorizer_->setUserEmail((*value)["email"].stringValue().value_or(""));
}

// Writes the same three keys that loadAuthorization reads, so both must change together. After a
// sign-out authorizer_ is null and nothing is written, so a late token refresh can't bring the
// removed item back.
void GoogleDocsProvider::storeAuthorization() const {
  if (!authorizer_) return;
  platform::Value value(platform::Dictionary{{"access_token", platform::Value(authorizer_->accessToken())},
                                             {"refresh_token", platform::Value(authorizer_->refreshToken())},
                                             {"email", platform::Value(authorizer_->userEmail())}});
  platform::Keychain::setValueForItem(kKeychainItem, value.toJSON());
}

void GoogleDocsProvider::presentSignIn() {
  // The screen pointer doubles as the guard against a second screen, since getItems comes here on
  // each call while the account is not authorized. Finishing or cancelling clears it.
  if (signInScreen_) return;
  auto session = platform::GoogleDocsClient::makeSession(kClientId, kClientSecret);
  signInScreen_ = std::make_shared<platform::OAuth2SignInScreen>(session, kInitialPage);
  // The provider owns the screen and the screen owns these callbacks; a strong pointer here would
  // keep both alive forever.
  std::weak_ptr<GoogleDocsProvider> weak = weak_from_this();
  signInScreen_->onRedirect = [weak, session](const std::string& redirect) {
    session->performAuthorizationCodeGrant(redirect, [weak, session](const std::optional<platform::HttpError>& error) {
      auto self = weak.lock();
      if (!self) return;
      // The new session replaces the old one only after the grant succeeds, and before
      // authFinished, which stores whatever authorizer_ holds.
      if (!error) self->authorizer_ = session;
      self->authFinished(error);
    });
  };
  signInScreen_->onCancel = [weak] {
    if (auto self = weak.lock()) self->signInScreen_.reset();
    platform::OAuth2SignInScreen::dismissFromRootScreen();
  };
  signInScreen_->presentOnRootScreen();
}

void GoogleDocsProvider::authFinished(const std::optional<platform::HttpError>& error) {
  signInScreen_.reset();
  if (error) {
    alert(fillMessage("Authentication error:%@", {error->message}));
    logoutRemoteProvider(std::nullopt);
  } else {
    storeAuthorization();
    // The old client was built on the previous session, so it is dropped and fetchDocList makes
    // one on the new session. The cached rows go as well, otherwise getItems would return them
    // instead of fetching.
    docsService_.reset();
    fileList_.reset();
    getItems();
  }
  platform::OAuth2SignInScreen::dismissFromRootScreen();
}

// ---- Listing ----

std::vector<std::shared_ptr<ListItem>> GoogleDocsProvider::getItems() {
  // Authorization is checked before the cache: sign-out leaves an empty cached list behind, and
  // with the opposite order that list would be returned and no sign-in offered.
  if (!authorizer_) loadAuthorization();
  if (!authorizer_->canAuthorize()) {
    presentSignIn();
    return {};
  }
  if (fileList_) return *fileList_;
  // The caller gets an empty list for now; the rows come with the list update that updateUI posts.
  // The flag keeps repeated calls from starting another fetch meanwhile.
  if (!fetching_) fetchDocList();
  return {};
}

void GoogleDocsProvider::fetchDocList() {
  if (!authorizer_) return;
  postShowActivity(this, localized("Loading..."));
  if (!docsService_) {
    docsService_ = std::make_shared<platform::GoogleDocsClient>(authorizer_);
    std::weak_ptr<GoogleDocsProvider> weak = weak_from_this();
    // The client can renew the tokens during any request; storing them at once keeps the keychain
    // in step with the session.
    docsService_->onTokensRefreshed = [weak] {
      if (auto self = weak.lock()) self->storeAuthorization();
    };
  }
  refreshed_ = true;
  fetching_ = true;
  std::weak_ptr<GoogleDocsProvider> weak = weak_from_this();
  docsService_->fetchFolder(currentPath_,
                            [weak](const std::optional<platform::GoogleDocsFeed>& feed, const platform::CloudReply&) {
                              auto self = weak.lock();
                              if (!self) return;
                              self->fetching_ = false;
                              // A failed fetch shows no message: the list comes out empty.
                              self->docListFeed_ = feed;
                              // After a failed fetch this still sets fileList_, to an empty list,
                              // so getItems returns that and doesn't fetch again by itself.
                              self->updateUI();
                              postHideActivity(self.get());
                            });
}

void GoogleDocsProvider::updateUI() {
  std::vector<std::shared_ptr<ListItem>> rows;
  if (docListFeed_) {
    auto self = shared_from_this();
    const auto& entries = docListFeed_->entries;
    // Two passes over the feed put folders first and keep feed order within each group. The row
    // stores the feed position, not its own: a feed of file A, folder B, file C gives the rows B
    // (1), A (0), C (2).
    for (bool folders : {true, false}) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        // An entry without a kind gets no row.
        if (entry.kinds.empty() || entry.isFolder() != folders) continue;
        auto row = std::make_shared<ListItem>();
        row->setDescription(entry.title);
        row->setParentListProvider(self);
        row->setListIndex(static_cast<std::int32_t>(i));
        // The folder's resource id becomes the child provider's path. The child fetches nothing
        // until its own getItems is called.
        if (folders) row->setSubListProvider(init(entry.resourceId));
        rows.push_back(std::move(row));
      }
    }
  }
  fileList_ = std::move(rows);
  refreshed_ = true;
  postListUpdate(this);
}

// Swallows one call after each rebuild, so that a refresh made in answer to the list update
// doesn't fetch again. After updateUI sets the flag, the first refresh only clears it and the
// second one fetches.
void GoogleDocsProvider::refresh() {
  if (refreshed_) {
    refreshed_ = false;
    return;
  }
  fetchDocList();
}

// Takes a feed index, not a row number. The pointer leads into docListFeed_ and is good only until
// the feed is replaced, so callbacks must copy what they need from the entry.
const platform::GoogleDocsEntry* GoogleDocsProvider::entryAt(int index) const {
  if (!docListFeed_ || index < 0 || index >= static_cast<int>(docListFeed_->entries.size())) return nullptr;
  return &docListFeed_->entries[static_cast<std::size_t>(index)];
}

std::shared_ptr<ListItem> GoogleDocsProvider::rowAt(int row) const {
  if (!fileList_ || row < 0 || row >= static_cast<int>(fileList_->size())) return nullptr;
  return (*fileList_)[static_cast<std::size_t>(row)];
}

// Turns a visible row into its feed entry by way of the row's stored index. With the rows B (1), A
// (0), C (2), row 0 leads to feed entry 1. Null when either step is out of range.
const platform::GoogleDocsEntry* GoogleDocsProvider::entryOfRow(int row) const {
  auto item = rowAt(row);
  return item ? entryAt(item->listIndex()) : nullptr;
}

// ---- Operations ----

void GoogleDocsProvider::deleteItemAtIndex(int index) {
  const platform::GoogleDocsEntry* entry = entryOfRow(index);
  if (!entry || !docsService_) return;
  postShowActivity(this, fillMessage("Deleting %@...", {entry->title}));
  std::weak_ptr<GoogleDocsProvider> weak = weak_from_this();
  // The row stays until the server confirms; the list is then fetched anew rather than edited in
  // place.
  docsService_->deleteEntry(*entry, [weak](const platform::CloudReply& reply) {
    auto self = weak.lock();
    if (!self) return;
    postHideActivity(self.get());
    if (reply.ok()) {
      self->fetchDocList();
    } else {
      self->alert(fillMessage("Document delete failed: %@", {errorText(reply)}));
    }
  });
}

void GoogleDocsProvider::createFolder(const std::string& name) {
  // The feed is needed as well as the client, since its postLink is the address the new folder is
  // posted to.
  if (!docsService_ || !docListFeed_) return;
  postShowActivity(this, fillMessage("Creating folder %@...", {name}));
  docsService_->createFolder(docListFeed_->postLink, name, listAgainWhenEdited("Folder create failed: %@"));
}

// Builds the completion shared by folder creation and rename. The rows are first rebuilt from the
// feed in memory, which shows a title changed there by a rename, and a successful reply then
// fetches the server's list.
platform::GoogleDocsClient::EntryCompletion GoogleDocsProvider::listAgainWhenEdited(std::string failureText) {
  std::weak_ptr<GoogleDocsProvider> weak = weak_from_this();
  return [weak, failureText](const std::optional<platform::GoogleDocsEntry>&, const platform::CloudReply& reply) {
    auto self = weak.lock();
    if (!self) return;
    self->updateUI();
    postHideActivity(self.get());
    if (reply.ok()) {
      self->fetchDocList();
    } else {
      self->alert(fillMessage(failureText, {errorText(reply)}));
    }
  };
}

void GoogleDocsProvider::renameItemAtIndex(const std::string& name, int index) {
  auto row = rowAt(index);
  const platform::GoogleDocsEntry* entry = entryOfRow(index);
  if (!row || !entry || !docsService_) return;
  // Only files must keep an extension; a folder may take any name.
  if (!row->isFolder() && !CommonUtils::getFileExtension(name)) {
    alert(
        localized("Your renamed file does not have an extension. Please rename with valid extension so that the "
                  "file can be open"));
    return;
  }
  postShowActivity(this, fillMessage("Rename %@ to %@...", {entry->title, name}));
  // The copy has to come before the next line: entry points into the feed, so after the title is
  // changed there it would no longer carry the old name that goes to renameEntry.
  platform::GoogleDocsEntry original = *entry;
  docListFeed_->entries[static_cast<std::size_t>(row->listIndex())].title = name;
  docsService_->renameEntry(original, name, listAgainWhenEdited(localized("Rename failed: %@")));
}

void GoogleDocsProvider::copyItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int) {
  const platform::GoogleDocsEntry* entry = entryOfRow(index);
  // Only a local folder can take the download; with any other kind of destination the call does
  // nothing.
  auto folder = std::dynamic_pointer_cast<FileListProvider>(destination);
  if (!entry || !folder || !docsService_) return;
  // An entry without content has nothing to fetch: no notice is put up that nothing would end.
  if (entry->contentSource.empty()) return;
  std::string target = folder->path() + "/" + filenames::safeFileName(entry->title);
  std::string format = exportFormatForResourceId(entry->resourceId);
  // The extension is added only when the title has none: "Budget" with a spreadsheet id becomes
  // "Budget.ods", while "Notes.txt" keeps its name.
  if (!format.empty() && !CommonUtils::getFileExtension(fs::path(target).filename().string())) target += "." + format;
  // Checked on the name the file will have, so that an export never replaces a file.
  if (exists(target)) {
    alert(fillMessage("File %@ at destination already exists.", {entry->title}));
    return;
  }
  postShowActivity(this, fillMessage("Downloading %@ to %@ folder...",
                                     {entry->title, fs::path(folder->path()).filename().string()}));
  ++pendingDownloadCount;
  std::weak_ptr<GoogleDocsProvider> weak = weak_from_this();
  docsService_->download(platform::GoogleDocsClient::exportURL(entry->contentSource, format), target,
                         [weak](const platform::CloudReply& reply) {
                           auto self = weak.lock();
                           if (!self) return;
                           // The count is shared by all providers, so the notice stays up while
                           // other downloads are still running.
                           if (--pendingDownloadCount <= 0) postHideActivity(self.get());
                           if (!reply.ok()) self->alert(errorText(reply));
                           postListUpdate(self.get());
                         });
}

void GoogleDocsProvider::uploadItemAtIndex(const std::string& path) { uploadFileAtPath(path); }

void GoogleDocsProvider::uploadFolder(const std::shared_ptr<IListProvider>&) {
  alert(localized("We currently do not support uploading of a folder"));
}

void GoogleDocsProvider::uploadFileAtPath(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  auto extension = CommonUtils::getFileExtension(name);
  auto known = extension ? googleDocsUploadTypeForExtension(*extension) : std::nullopt;
  // An extension missing from the upload table falls back to the general MIME table, with the
  // class "file".
  GoogleDocsUploadType type = known ? *known : GoogleDocsUploadType{guessedMimeType(path), "file"};
  std::error_code ec;
  if (!docsService_ || !fs::is_regular_file(path, ec)) {
    alert(fillMessage("cannot read file %@", {path}));
    updateUI();
    return;
  }
  postShowActivity(this, fillMessage(localized("Uploading %@ to\n%@..."), {name, currentPath_}));
  std::weak_ptr<GoogleDocsProvider> weak = weak_from_this();
  docsService_->upload(
      path, name, type.mimeType,
      [weak](const std::optional<platform::GoogleDocsEntry>& entry, const platform::CloudReply& reply) {
        auto self = weak.lock();
        if (!self) return;
        postHideActivity(self.get());
        // A reply that is ok but carries no entry counts as a failure too, because the steps below
        // need the entry's title and id.
        if (!reply.ok() || !entry) {
          self->alert(fillMessage(localized("File upload failed: %@"), {errorText(reply)}));
          self->updateUI();
          return;
        }
        std::error_code ec;
        // Clears away the copy that createFileWithName left in the temporary folder. Errors are
        // ignored, as an ordinary upload usually has no such copy.
        fs::remove(platform::AppFolders::temporary() / filenames::safeFileName(entry->title), ec);
        self->fetchDocList();
        if (self->docNewFile_) {
          // docNewFile_ holds the full temporary path, so the uploaded title is looked for inside
          // it. Another upload that finishes first, under an unrelated title, leaves it set for
          // the new document's own reply.
          if (self->docNewFile_->find(entry->title) != std::string::npos) {
            GoogleDocsToken token(*self->docNewFile_, self->authorizer_->accessToken(), "", entry->resourceId);
            postStartPlayStream(self.get(), token);
            self->docNewFile_.reset();
          }
          self->updateUI();
          return;
        }
        self->updateUI();
      },
      [weak, name](long long sent, long long total) {
        auto self = weak.lock();
        if (!self) return;
        // Adding 0.5 before the cast below rounds to the nearest whole percent: 2 of 3 sent is
        // 66.67, shown as 67.
        double percent = 100.0 * static_cast<double>(sent) / static_cast<double>(total);
        postShowActivity(self.get(), fillMessage(localized("Uploading %@\n%.0f%% completed..."),
                                                 {name, std::to_string(static_cast<long long>(percent + 0.5))}));
      });
  updateUI();
}

void GoogleDocsProvider::createFileWithName(const std::string& sourcePath, const std::string& newName) {
  // Only the last component of the new name is used. The copy bears the document's final name
  // because uploadFileAtPath takes the upload title from the file name.
  fs::path temporary =
      platform::AppFolders::temporary() / filenames::safeFileName(fs::path(newName).filename().string());
  std::error_code ec;
  fs::copy_file(sourcePath, temporary, fs::copy_options::overwrite_existing, ec);
  if (ec) alert(ec.message());
  postShowActivity(this, fillMessage("Creating %@ in %@...", {temporary.filename().string(), currentPath_}));
  // Set before the upload starts, since its completion reads this to tell a new document, which is
  // opened, from an ordinary upload, which is only listed.
  docNewFile_ = temporary.string();
  uploadFileAtPath(temporary.string());
}

// ---- Display ----

void GoogleDocsProvider::getStreamableURL(int entryIndex) {
  // The argument is a feed index, so the row translation done by the other operations is not
  // applied here.
  const platform::GoogleDocsEntry* entry = entryAt(entryIndex);
  if (!entry || !docsService_) return;
  // The document class decides when it is present; otherwise the resource id's prefix does.
  // Drawings are then exported as PDF and other documents that aren't OpenDocument as plain text.
  bool drawing =
      entry->documentClass.empty() ? entry->resourceId.starts_with("drawing") : entry->documentClass == "drawing";
  // An OpenDocument file is fetched as it is stored, so that the player, which shows a local
  // file by its path, gets one under the document's own name.
  std::string url = CommonUtils::isOpenDocumentFormat(entry->title)
                        ? entry->contentSource
                        : platform::GoogleDocsClient::exportURL(entry->contentSource, drawing ? "pdf" : "txt");
  // The prefix keeps files for display apart from the copies createFileWithName puts in the same
  // folder.
  std::string temporary =
      (platform::AppFolders::temporary() / ("display-" + filenames::safeFileName(entry->title))).string();
  // Only one display download runs at a time; the earlier one is cancelled before its file is
  // removed.
  if (streamingFetcher_) streamingFetcher_->cancel();
  auto& defaults = platform::UserDefaults::standard();
  // The file shown before goes (a download never replaces a file, so one of the same name too).
  if (auto previous = defaults.stringForKey(kStreamDefaultsKey)) {
    std::error_code ec;
    fs::remove(*previous, ec);
  }
  // Remembered so that the next call can find this file and remove it.
  defaults.setString(kStreamDefaultsKey, temporary);
  // Copied because the feed, and entry with it, may be replaced before the download ends.
  std::string resourceId = entry->resourceId;
  // An entry without content has nothing to show: no notice is put up that nothing would end.
  if (entry->contentSource.empty()) return;
  std::weak_ptr<GoogleDocsProvider> weak = weak_from_this();
  // The file is shown once whole under its name.
  auto shown = [weak, temporary, resourceId](const platform::CloudReply& reply) {
    auto self = weak.lock();
    if (!self) return;
    postHideActivity(self.get());
    if (!reply.ok()) {
      self->alert(fillMessage("Error Streaming: %@", {errorText(reply)}));
      return;
    }
    // A sign-out during the download clears the session; the file is then not announced, as there
    // is no access token to give.
    if (self->authorizer_) {
      GoogleDocsToken token(temporary, self->authorizer_->accessToken(), "", resourceId);
      postStartPlayStream(self.get(), token);
    }
  };
  streamingFetcher_ = docsService_->download(url, temporary, shown);
  postShowActivity(this, localized("Downloading to temporary file for display"));
}

// ---- Sign-out, cells, alerts ----

void GoogleDocsProvider::logoutRemoteProvider(const std::optional<std::string>&) {
  // The account argument is ignored, since one keychain item holds the single authorization.
  platform::Keychain::removeItem(kKeychainItem);
  // The provider's own authorization goes too, so that the next listing offers a new sign-in.
  authorizer_.reset();
  docsService_.reset();
  docListFeed_.reset();
  // An empty list rather than no list: the old account's rows disappear at once with the update
  // below.
  fileList_ = std::vector<std::shared_ptr<ListItem>>{};
  postListUpdate(this);
  alert(localized("You are now signed out of Google Docs"));
}

void GoogleDocsProvider::decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) {
  // The row's stored feed index finds the entry. When no prefix matches, as for folders and plain
  // files, the detail text is left alone; the base class decorates the cell in every case.
  if (const platform::GoogleDocsEntry* entry = entryAt(item.listIndex()); entry && cell.detailTextLabel()) {
    static const std::pair<const char*, const char*> kDetails[] = {{"spreadsheet", "Google Spreadsheet"},
                                                                   {"presentation", "Google Presentation"},
                                                                   {"document", "Google Document"},
                                                                   {"drawing", "Google Drawing"}};
    for (const auto& [prefix, detail] : kDetails) {
      if (entry->resourceId.starts_with(prefix)) cell.detailTextLabel()->setText(detail);
    }
  }
  CloudAccountProvider::decorateItemCellItem(cell, item);
}

void GoogleDocsProvider::alert(const std::string& message) { showAccountAlert("Google Docs Message", message); }

}  // namespace tandor
