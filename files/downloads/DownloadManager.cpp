/*
 * Keeps the list of unfinished downloads, runs their transfers and stores the list in a file so
 * that they can continue after a restart. A new download gets a free name and a request. The
 * request's callbacks carry its task, which findDownloadObject matches to an entry, so a late
 * report from a stopped request changes no entry. Finished and cancelled entries leave the list;
 * paused, failed and suspended ones stay in it, and their temporary files are found again by name.
 * That is why the list must be read before temporary files are cleaned up.
 */
#include "files/downloads/DownloadManager.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "common/CommonUtils.h"
#include "common/DownloadFilename.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/BandwidthLimit.h"
#include "platform/net/FileDownload.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertView.h"
#include "shell/Nelvora.h"

namespace tandor {

namespace fs = std::filesystem;
using platform::localized;

namespace {

// How often at most a multi-part download's progress is saved.
constexpr auto kProgressSaveInterval = std::chrono::milliseconds(250);
// encodeWithCoder writes under this key and initWithCoder reads it: under a different key, the
// downloads in lists already saved would not be found.
constexpr const char* kDownloadsKey = "downloads";
// Marks the files that removeUnnamedTemporaries may delete. Under another prefix, temporary files
// already on disk would be neither resumed nor cleaned up.
constexpr const char* kTemporaryPrefix = ".download-";
constexpr const char* kHiddenDownloadName =
    "Files of this name are the browser's own and are not listed. Please save the download under another name.";

// Whether anything (a dangling link too) is at the path.
bool pathTaken(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

// The folder's name is translated, so paths are built from this function and not from a fixed
// "Downloads".
fs::path DownloadManager::downloadsFolder() { return platform::AppFolders::documents() / localized("Downloads"); }

// The list lies beside the downloads folder, not in it, so the cleanup of that folder does not
// come across it.
fs::path DownloadManager::listFilePath() { return platform::AppFolders::documents() / ".downloads"; }

DownloadManager::DownloadManager() : FileListProvider(downloadsFolder().string()) {}

std::shared_ptr<DownloadManager> DownloadManager::init(Temporaries temporaries) {
  std::shared_ptr<DownloadManager> manager(new DownloadManager());
  // The list is still empty here, so every regular file with the temporary prefix counts as
  // unnamed and goes. This choice is therefore only for a start without a saved list.
  if (temporaries == Temporaries::RemoveUnnamed) manager->removeUnnamedTemporaries();
  manager->refresh();
  return manager;
}

std::shared_ptr<DownloadManager> DownloadManager::loadSavedList() {
  // Asked before loading, because a list set aside as corrupt is no longer at its path afterwards
  // and would look as if none had been saved.
  const bool saved = pathTaken(listFilePath());
  if (auto manager = loadDownloadManagerFromFile(listFilePath())) return manager;
  // A list that is there but could not be read (or was set aside as corrupt) may name every
  // temporary file: they stay for the next start that reads it, or for the person to remove.
  return init(saved ? Temporaries::Keep : Temporaries::RemoveUnnamed);
}

std::shared_ptr<DownloadManager> DownloadManager::initWithCoder(platform::KeyedUnarchiver& coder) {
  std::shared_ptr<DownloadManager> manager(new DownloadManager());
  // The entries come before the cleanup: removeUnnamedTemporaries spares just the files that an
  // entry names, and would otherwise delete the bytes that these downloads are to continue from.
  manager->downloads_ = coder.decodeObjects<DownloadObject>(kDownloadsKey);
  manager->continueSavedMultiPartDownloads();
  manager->removeUnnamedTemporaries();
  manager->refresh();
  // An entry saved while running was cut off by the end of the process: it continues too.
  for (auto& entry : manager->downloads_) {
    if (entry->status == DownloadObject::kRunning) entry->status = DownloadObject::kSuspended;
  }
  // Starts the suspended entries, which now include those saved while running. Entries saved as
  // paused or failed wait for the person to resume them.
  manager->resume();
  return manager;
}

std::shared_ptr<DownloadManager> DownloadManager::loadDownloadManagerFromFile(const fs::path& path) {
  return platform::KeyedUnarchiver::decodeRootObjectFromFile<DownloadManager>(path);
}

bool DownloadManager::save(const fs::path& path) const {
  return platform::KeyedArchiver::archiveRootObjectToFile(*this, path);
}

void DownloadManager::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeObjects(kDownloadsKey, downloads_);
}

// The folder "/d" and the name "a.zip" give "/d/.download-a.zip". The temporary file thus lies in
// the same folder as the finished one, and its name leads back to its entry.
std::string DownloadManager::getTempDownloadFileNameFileName(const std::string& folder, const std::string& name) {
  return folder + "/" + kTemporaryPrefix + name;
}

void DownloadManager::removeUnnamedTemporaries() const {
  std::error_code ec;
  // With the error code, a folder that is missing or cannot be read ends the loop instead of
  // throwing.
  for (fs::directory_iterator it(downloadsFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(kTemporaryPrefix) || !it->is_regular_file(ec)) continue;
    // ".download-a.zip" gives "a.zip", which is compared with the names of the entries.
    std::string fileName = name.substr(std::string_view(kTemporaryPrefix).size());
    bool named = std::any_of(downloads_.begin(), downloads_.end(),
                             [&](const auto& entry) { return entry->fileName == fileName; });
    std::error_code removed;
    if (!named) fs::remove(it->path(), removed);
  }
  removeUnnamedPartLists();
}

// ---- Starting ----

std::string DownloadManager::freeFileName(const std::string& name) const {
  fs::path folder = downloadsFolder();
  return downloads::freeVariant(name, [&](const std::string& candidate) {
    if (pathTaken(folder / candidate) || pathTaken(partialFilePath(candidate))) return true;
    // An unfinished download may have nothing under its own name yet, so the list is asked as well
    // as the disk. Otherwise two entries could share one destination and one temporary file.
    return std::any_of(downloads_.begin(), downloads_.end(),
                       [&](const auto& entry) { return entry->fileName == candidate; });
  });
}

bool DownloadManager::acceptsFileName(const std::string& name) {
  if (isListedName(name, false)) return true;
  // Saved under a name the list hides, the file would never be seen again.
  showAlert("Download Error", kHiddenDownloadName);
  return false;
}

void DownloadManager::downloadFileFileName(const std::string& address, const std::string& name,
                                           std::shared_ptr<platform::HeldAnswer> answer) {
  if (!acceptsFileName(name)) return;
  auto entry = std::make_shared<DownloadObject>();
  entry->fileUrl = address;
  entry->fileName = freeFileName(name);
  entry->heldAnswer = std::move(answer);
  // A false answer means that no transfer was started, so there is nothing to list or announce.
  if (startDownload(entry)) {
    downloads_.push_back(entry);
    postUpdate();
  }
}

std::optional<std::string> DownloadManager::placeFinishedFile(const fs::path& from, const std::string& name) {
  std::string placed = name;
  // A free name can be taken by someone else between the check and the move. The move then reports
  // that the file exists, and the loop looks for another name; a different error gives up, with
  // the file left where it was.
  for (;;) {
    auto ec = platform::moveWithoutReplacing(from, downloadsFolder() / placed);
    if (!ec) return placed;
    if (ec != std::errc::file_exists) return std::nullopt;
    // Variants are made from the name first asked for, not from the last one tried, so that
    // additions do not pile up.
    placed = freeFileName(name);
  }
}

bool DownloadManager::startDownload(const std::shared_ptr<DownloadObject>& entry) {
  fs::path folder = downloadsFolder();
  // Here the bytes come out of the address itself: they are written at once, without a request or
  // a temporary file, and the false answer keeps downloadFileFileName from listing an entry.
  if (CommonUtils::isImageTextType(entry->fileUrl)) {
    if (auto bytes = CommonUtils::imageTextFile(entry->fileUrl)) {
      platform::writeFileAtomically(folder / entry->fileName, *bytes);
    }
    return false;
  }
  if (platform::Reachability::currentStatus() == platform::NetworkStatus::ReachableViaWWAN) {
    platform::BandwidthLimit::shared().setBytesPerSecond(kCellularBytesPerSecond);
    showAlert("Download Warning",
              "You are downloading over a cellular network. Network policy requires bandwidth throttling and your "
              "download will be slow. We suggest using Wifi to download for faster downloading experience.");
  }
  startTransfer(entry);
  return true;
}

void DownloadManager::startTransfer(const std::shared_ptr<DownloadObject>& entry) {
  fs::path folder = downloadsFolder();
  stopRequest(*entry);  // one transfer per entry: a second would write the same file
  entry->status = DownloadObject::kRunning;
  // The time is set again by the first size reported for the new transfer.
  entry->timeStarted.reset();
  if (entry->fileMultipleUrl) {
    startPartsTransfer(entry);
    return;
  }
  platform::FileDownloadRequest request;
  request.request.url = entry->fileUrl;
  request.destination = folder / entry->fileName;
  // The name is the same at each start of an entry, so a later start finds the bytes that an
  // earlier one left.
  request.temporary = getTempDownloadFileNameFileName(folder.string(), entry->fileName);
  request.allowResume = true;
  // The validator reported by the earlier transfer goes along with the request. It is empty when
  // there was none, or after a full disk, when the bytes are gone.
  request.resumeValidator = entry->validator;
  // The held answer serves one start: it is taken out of the entry here, so a later resume goes
  // without it.
  request.heldAnswer = std::exchange(entry->heldAnswer, nullptr);
  // Reports add to these counters. Without the reset, a second start that announces 10 MB again
  // would bring the total to 20 MB.
  entry->contentLength = 0;
  entry->bytesReceived = 0;

  // A weak pointer, so that a running transfer does not keep the manager alive; once the manager
  // is gone, the callbacks do nothing. shared_from_this needs a manager owned by a shared_ptr, as
  // init and initWithCoder make it.
  std::weak_ptr<DownloadManager> weak = std::static_pointer_cast<DownloadManager>(shared_from_this());
  // The task is known only once started; the callbacks find it through this holder.
  auto holder = std::make_shared<std::shared_ptr<platform::HttpTask>>();
  platform::FileDownloadCallbacks callbacks;
  callbacks.onSizeAnnounced = [weak, holder](std::uint64_t n) {
    if (auto self = weak.lock()) self->requestIncrementDownloadSizeBy(*holder, n);
  };
  callbacks.onBytesReceived = [weak, holder](std::uint64_t n) {
    if (auto self = weak.lock()) self->requestDidReceiveBytes(*holder, n);
  };
  callbacks.onValidator = [weak, holder](const std::string& validator) {
    if (auto self = weak.lock()) self->requestStartedFile(*holder, validator);
  };
  callbacks.onFinished = [weak, holder] {
    if (auto self = weak.lock()) self->requestFinished(*holder);
  };
  callbacks.onDestinationTaken = [weak, holder] {
    if (auto self = weak.lock()) self->requestDestinationTaken(*holder);
  };
  callbacks.onFailed = [weak, holder](const platform::HttpError& error) {
    if (auto self = weak.lock()) self->requestFailed(*holder, error);
  };
  *holder = platform::startFileDownload(std::move(request), std::move(callbacks));
  // From here on findDownloadObject can match reports to this entry. A report made from inside
  // startFileDownload would still carry an empty holder and match nothing.
  entry->fileRequest = *holder;
}

// ---- Reports ----

std::shared_ptr<DownloadObject> DownloadManager::findDownloadObject(
    const std::shared_ptr<platform::HttpTask>& request) const {
  for (const auto& entry : downloads_) {
    // The first test matters for an empty request: it would otherwise match a paused entry, whose
    // request is empty too.
    if (entry->fileRequest && entry->fileRequest == request) return entry;
  }
  return nullptr;
}

void DownloadManager::requestIncrementDownloadSizeBy(const std::shared_ptr<platform::HttpTask>& request,
                                                     std::uint64_t bytes) {
  auto entry = findDownloadObject(request);
  if (!entry) return;
  // The clock starts with the first announced size, so the wait for the server's answer is not
  // counted.
  if (!entry->timeStarted) entry->timeStarted = platform::Clock::now();
  entry->contentLength += bytes;
}

void DownloadManager::requestStartedFile(const std::shared_ptr<platform::HttpTask>& request,
                                         const std::string& validator) {
  if (auto entry = findDownloadObject(request)) entry->validator = validator;
}

void DownloadManager::requestDidReceiveBytes(const std::shared_ptr<platform::HttpTask>& request, std::uint64_t bytes) {
  if (auto entry = findDownloadObject(request)) entry->bytesReceived += bytes;
}

void DownloadManager::requestFinished(const std::shared_ptr<platform::HttpTask>& request) {
  if (auto entry = findDownloadObject(request)) finishEntry(entry);
}

void DownloadManager::requestDestinationTaken(const std::shared_ptr<platform::HttpTask>& request) {
  auto entry = findDownloadObject(request);
  if (!entry) return;
  fs::path temporary = getTempDownloadFileNameFileName(downloadsFolder().string(), entry->fileName);
  auto placed = placeFinishedFile(temporary, entry->fileName);
  if (!placed) {
    // The entry still has its request here, and requestFailed finds it by that request. Resetting
    // it earlier would leave the entry marked as running.
    requestFailed(request, {platform::kHttpErrorFileManagement,
                            "cannot move the download to " + (downloadsFolder() / entry->fileName).string()});
    return;
  }
  // The name is changed before finishEntry, which works out from it which preview to remove.
  entry->fileName = *placed;
  finishEntry(entry);
}

void DownloadManager::finishEntry(const std::shared_ptr<DownloadObject>& entry) {
  entry->fileRequest.reset();
  // A download whose size was never announced has a contentLength of 0 and does not count as
  // significant.
  if (entry->contentLength > kSignificantDownloadSize) Nelvora::userDidSignificantEvent(true);
  // The entry is used again below, so callers must pass a shared_ptr of their own and not a
  // reference to the list's element, which is erased here.
  removeEntry(entry);
  std::error_code ec;
  // A preview under this path can only belong to an earlier file of the same name, so it must not
  // stay for the new one.
  fs::remove(CommonUtils::previewFilename((downloadsFolder() / entry->fileName).string()), ec);
  saveList();
  postUpdate();
}

void DownloadManager::requestFailed(const std::shared_ptr<platform::HttpTask>& request,
                                    const platform::HttpError& error) {
  auto entry = findDownloadObject(request);
  // A suspended entry is to continue by resume(), so a failure neither marks it as failed nor
  // alerts the person.
  if (entry && entry->status == DownloadObject::kSuspended) return;
  if (entry) entry->fileRequest.reset();
  // Just a file error skips a part; another error stops the whole download below, until it is
  // resumed.
  if (entry && entry->fileMultipleUrl && error.code == platform::kHttpErrorFileManagement) {
    // The part is left out and the next one starts.
    nextPart(entry);
    return;
  } else {
    if (entry) entry->status = DownloadObject::kPausedOrFailed;
    bool full = error.code == platform::kFileDownloadErrorNoSpace;
    // The bytes so far are gone with the temporary file: a resume starts over.
    if (entry && full) entry->validator.clear();
    showAlert("Download Error", full ? kNoSpaceForDownload : error.message);
  }
  saveList();
  postUpdate();
}

// ---- States ----

void DownloadManager::suspend() {
  for (const auto& entry : downloads_) {
    // Paused and failed entries keep their status, so that resume() does not start them later.
    if (entry->status != DownloadObject::kRunning) continue;
    stopRequest(*entry);
    // The list need not be saved for this change: an entry stored as running is loaded as
    // suspended and continues either way.
    entry->status = DownloadObject::kSuspended;
    entry->timeStarted.reset();
    postUpdate();
  }
}

void DownloadManager::resume() {
  // Works on a copy, so that a change to the list while a download starts cannot invalidate the
  // loop.
  auto entries = downloads_;
  bool resumed = false;
  for (const auto& entry : entries) {
    if (entry->status != DownloadObject::kSuspended) continue;
    startDownload(entry);
    resumed = true;
  }
  // A download running again is announced, as one starting is: the lists follow it again.
  if (resumed) postUpdate();
}

void DownloadManager::pauseDownloadEvent(UIDownloadManagerButton& sender) {
  auto entry = sender.downloadObject;
  if (!entry) return;
  stopRequest(*entry);
  // Unlike suspend(), this sets a status that resume() passes over, so the download waits for its
  // button, even after a restart, because the list is saved below.
  entry->status = DownloadObject::kPausedOrFailed;
  entry->timeStarted.reset();
  postUpdate();
  saveList();
}

void DownloadManager::resumeDownloadEvent(UIDownloadManagerButton& sender) {
  if (!sender.downloadObject) return;
  // If the download is already running, startTransfer stops its request before making the new one.
  startDownload(sender.downloadObject);
  postUpdate();
  saveList();
}

void DownloadManager::cancelDownloadEvent(UIDownloadManagerButton& sender) {
  auto entry = sender.downloadObject;
  if (!entry) return;
  // The transfer is stopped before its files are removed, so that it is not still writing to them.
  stopRequest(*entry);
  fs::path folder = downloadsFolder();
  std::error_code ec;
  // Only the download's own parts go: the joined parts so far and the running part's temporary
  // file. A file under the download's name is someone else's (a part joins the others as soon as
  // it finishes, so none is ever left under that name).
  if (entry->fileMultipleUrl) {
    fs::remove(partialFilePath(entry->fileName), ec);
    fs::remove(partListPath(entry->fileName), ec);
    entry->fileMultipleUrl.reset();
  }
  // The local `entry` keeps the object alive after the list lets go of it; its name is still
  // needed for the temporary file.
  removeEntry(entry);
  // Also for an entry without a request (loaded from the list file, or paused).
  fs::remove(getTempDownloadFileNameFileName(folder.string(), entry->fileName), ec);
  postUpdate();
  saveList();
}

// ---- Helpers ----

void DownloadManager::removeEntry(const std::shared_ptr<DownloadObject>& entry) { std::erase(downloads_, entry); }

void DownloadManager::stopRequest(DownloadObject& entry) {
  // Cancels first, then detaches the task, after which its reports no longer find the entry. The
  // status is left to the caller, since pausing and suspending set different ones.
  if (entry.fileRequest) entry.fileRequest->cancel();
  entry.fileRequest.reset();
}

void DownloadManager::postUpdate() {
  platform::NotificationCenter::defaultCenter().post(kUpdateDownloadNotification, this);
}

void DownloadManager::saveList() {
  // This save includes whatever a waiting timer was to store, so the timer is dropped.
  saveTimer_.stop();
  save(listFilePath());
}

void DownloadManager::saveListSoon() {
  // A waiting timer is not started anew, or steady progress would keep putting the save off. Calls
  // at 0, 100 and 200 ms lead to one save at about 250 ms.
  if (!saveTimer_.isActive()) saveTimer_.start(kProgressSaveInterval, false, [this] { saveList(); });
}

void DownloadManager::showAlert(const std::string& title, const std::string& message) {
  auto alert =
      std::make_shared<platform::AlertView>(localized(title), localized(message), nullptr, localized("Dismiss"));
  alert->setTag(kInformationAlertTag);
  alert->show();
}

}  // namespace tandor
