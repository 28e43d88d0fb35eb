// The download manager's multi-part downloads: the segments of one video fetched one after the
// other on the HTTP client's thread, each appended to "Partial-<name>" as it comes, which takes the
// download's name once every part is in.
// The part addresses are written once to a part list; for each part the saved list records only
// the part's index and the joined file's size, a few times a second at most.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/CommonUtils.h"
#include "files/downloads/DownloadManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DiskSpace.h"
#include "platform/foundation/Files.h"
#include "platform/net/FileDownloadSegments.h"

namespace tandor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartialPrefix = "Partial-";
constexpr const char* kPartListExtension = ".parts";

// Empty when written; else what the alert says of it.
std::optional<std::string> writePartList(const std::string& name, const std::vector<std::string>& parts) {
  const fs::path path = DownloadManager::partListPath(name);
  platform::createPrivateFolders(path.parent_path());
  const std::string text = platform::Value(platform::Array(parts.begin(), parts.end())).toJSON();
  if (platform::writeFileAtomically(path, text, 0600)) return std::nullopt;
  if (!platform::fitsOnDisk(path.parent_path(), text.size(), 1)) return DownloadManager::kNoSpaceForDownload;
  return "cannot write " + path.string();
}

DownloadObject::PartList readPartList(const std::string& name) {
  auto bytes = platform::readFile(DownloadManager::partListPath(name));
  auto value =
      bytes ? platform::Value::fromJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
            : std::nullopt;
  if (!value || !value->isArray()) return nullptr;
  auto parts = std::make_shared<std::vector<std::string>>();
  for (const auto& part : value->array()) {
    if (!part.isString()) return nullptr;
    parts->push_back(part.string());
  }
  return parts;
}

}  // namespace

fs::path DownloadManager::partListPath(const std::string& name) {
  return platform::AppFolders::library() / "Download Parts" / (name + kPartListExtension);
}

fs::path DownloadManager::partialFilePath(const std::string& name) {
  return downloadsFolder() / (kPartialPrefix + name);
}

void DownloadManager::downloadFilesFileName(const std::vector<std::string>& parts, const std::string& name) {
  if (parts.empty() || !acceptsFileName(name)) return;
  // A new download joins its own parts only, under a name that nothing else uses.
  auto entry = std::make_shared<DownloadObject>();
  entry->fileName = freeFileName(name);
  entry->fileMultipleUrl = std::make_shared<const std::vector<std::string>>(parts);
  entry->partIndex = 0;
  entry->joinedBytes = 0;
  entry->fileUrl = parts.front();
  // The entry is listed even when its part list cannot be written (a full disk): it stays, paused,
  // for a resume once there is room.
  if (!startDownload(entry)) return;
  downloads_.push_back(entry);
  postUpdate();
}

bool DownloadManager::writeMissingPartList(const std::shared_ptr<DownloadObject>& entry) {
  if (fs::exists(partListPath(entry->fileName))) return true;
  auto failure = writePartList(entry->fileName, *entry->fileMultipleUrl);
  if (!failure) return true;
  entry->status = DownloadObject::kPausedOrFailed;
  showAlert("Download Error", *failure);
  return false;
}

void DownloadManager::startPartsTransfer(const std::shared_ptr<DownloadObject>& entry) {
  if (!writeMissingPartList(entry)) {
    postUpdate();
    return;
  }
  platform::FileDownloadSegmentsRequest request{entry->fileMultipleUrl, *entry->partIndex,
                                                partialFilePath(entry->fileName), entry->joinedBytes.value_or(0)};
  std::weak_ptr<DownloadManager> weak = std::static_pointer_cast<DownloadManager>(shared_from_this());
  // The task is known only once started; the callbacks find it through this holder.
  auto holder = std::make_shared<std::shared_ptr<platform::HttpTask>>();
  platform::FileDownloadSegmentsCallbacks callbacks;
  // The row shows the current part's bytes.
  callbacks.onPartSizeAnnounced = [weak, holder](std::uint64_t bytes) {
    auto self = weak.lock();
    if (auto entry = self ? self->findDownloadObject(*holder) : nullptr) {
      entry->contentLength = 0;
      entry->bytesReceived = 0;
      self->requestIncrementDownloadSizeBy(*holder, bytes);
    }
  };
  callbacks.onBytesReceived = [weak, holder](std::uint64_t bytes) {
    if (auto self = weak.lock()) self->requestDidReceiveBytes(*holder, bytes);
  };
  callbacks.onPartJoined = [weak, holder](std::size_t index, std::uint64_t joinedBytes) {
    if (auto self = weak.lock()) self->partJoined(*holder, index, joinedBytes);
  };
  callbacks.onFinished = [weak, holder] {
    auto self = weak.lock();
    if (auto entry = self ? self->findDownloadObject(*holder) : nullptr) self->finishMultiPart(entry);
  };
  callbacks.onFailed = [weak, holder](std::size_t index, const platform::HttpError& error) {
    auto self = weak.lock();
    auto entry = self ? self->findDownloadObject(*holder) : nullptr;
    if (!entry) return;
    entry->partIndex = index;
    entry->fileUrl = (*entry->fileMultipleUrl)[index];
    self->requestFailed(*holder, error);
  };
  *holder = platform::startFileDownloadSegments(std::move(request), std::move(callbacks));
  entry->fileRequest = *holder;
}

void DownloadManager::partJoined(const std::shared_ptr<platform::HttpTask>& request, std::size_t index,
                                 std::uint64_t joinedBytes) {
  auto entry = findDownloadObject(request);
  if (!entry) return;
  entry->partIndex = index + 1;
  entry->joinedBytes = joinedBytes;
  // The row's bytes are the current part's: the next one's start from nothing.
  entry->contentLength = 0;
  entry->bytesReceived = 0;
  if (entry->partsLeft() > 0) entry->fileUrl = (*entry->fileMultipleUrl)[index + 1];
  saveListSoon();
  postUpdate();
}

void DownloadManager::nextPart(const std::shared_ptr<DownloadObject>& entry) {
  entry->partIndex = entry->partIndex.value_or(0) + 1;
  if (entry->partsLeft() == 0) {
    finishMultiPart(entry);
    return;
  }
  entry->fileUrl = (*entry->fileMultipleUrl)[*entry->partIndex];
  startTransfer(entry);
  saveListSoon();
  postUpdate();
}

void DownloadManager::finishMultiPart(const std::shared_ptr<DownloadObject>& entry) {
  entry->fileRequest.reset();
  placeFinishedFile(partialFilePath(entry->fileName), entry->fileName);
  std::error_code ec;
  fs::remove(partListPath(entry->fileName), ec);
  removeEntry(entry);
  fs::remove(CommonUtils::previewFilename((downloadsFolder() / entry->fileName).string()), ec);
  saveList();
  postUpdate();
}

void DownloadManager::continueSavedMultiPartDownloads() {
  std::erase_if(downloads_, [this](const std::shared_ptr<DownloadObject>& entry) {
    if (!entry->partIndex) return false;
    // Saved before the part list had a file of its own: it is written now, once.
    if (entry->fileMultipleUrl) {
      writePartList(entry->fileName, *entry->fileMultipleUrl);
    } else {
      entry->fileMultipleUrl = readPartList(entry->fileName);
    }
    if (!entry->fileMultipleUrl && fs::exists(partListPath(entry->fileName))) {
      unreadablePartLists_.push_back(partListPath(entry->fileName));
    }
    if (!entry->fileMultipleUrl || entry->partsLeft() == 0) return true;
    entry->fileUrl = (*entry->fileMultipleUrl)[*entry->partIndex];
    // Parts joined after the last save are cut off again, so that none is joined twice; a joined
    // file shorter than saved has lost parts, and the download starts over.
    fs::path partial = partialFilePath(entry->fileName);
    std::error_code ec;
    std::uint64_t size = fs::exists(partial, ec) ? fs::file_size(partial, ec) : 0;
    if (!entry->joinedBytes) entry->joinedBytes = size;
    if (size > *entry->joinedBytes) fs::resize_file(partial, *entry->joinedBytes, ec);
    if (size < *entry->joinedBytes || ec) {
      fs::remove(partial, ec);
      entry->partIndex = 0;
      entry->joinedBytes = 0;
      entry->fileUrl = entry->fileMultipleUrl->front();
    }
    return false;
  });
}

void DownloadManager::removeUnnamedPartLists() const {
  std::error_code ec;
  for (fs::directory_iterator it(partListPath("").parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != kPartListExtension) continue;
    bool named =
        std::any_of(downloads_.begin(), downloads_.end(),
                    [&](const auto& entry) {
                      return entry->fileMultipleUrl && entry->fileName + kPartListExtension == path.filename().string();
                    }) ||
        std::find(unreadablePartLists_.begin(), unreadablePartLists_.end(), path) != unreadablePartLists_.end();
    std::error_code removed;
    if (!named) fs::remove(path, removed);
  }
}

}  // namespace tandor
