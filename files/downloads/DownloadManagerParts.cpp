// The download manager's multi-part downloads: the segments of one video fetched one after the
// other and joined into "Partial-<name>", which takes the download's name once every part is in.
// The part addresses are written once to a part list; for each part the saved list records only
// the part's index and the joined file's size, a few times a second at most.
#include <algorithm>
#include <fstream>
#include <vector>

#include "common/CommonUtils.h"
#include "files/downloads/DownloadManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"

namespace tandor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartialPrefix = "Partial-";
constexpr const char* kPartListExtension = ".parts";

// Appends the bytes of `part` to the end of `joined`; false when either file fails, with `joined`
// cut back to its size before, so that it never holds a piece of a part.
bool appendFile(const fs::path& part, const fs::path& joined) {
  std::error_code ec;
  const auto before = fs::file_size(joined, ec);
  if (ec) return false;
  bool appended = false;
  {
    std::ifstream in(part, std::ios::binary);
    std::ofstream out(joined, std::ios::binary | std::ios::app);
    std::vector<char> buffer(256 * 1024);
    while (in && out) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      out.write(buffer.data(), in.gcount());
    }
    appended = in.eof() && !in.bad() && out.flush();
  }
  if (!appended) fs::resize_file(joined, before, ec);
  return appended;
}

// The part's bytes go to the end of the partial file (the first part becomes it), and the part's
// own file is gone, so that nothing later takes it for a part again. False when its bytes could
// not be added (the disk is full, say): the partial file is as it was, and the part's file is
// gone too, as a resume fetches the part again.
bool joinPart(const fs::path& part, const fs::path& partial) {
  if (platform::moveWithoutReplacing(part, partial) != std::errc::file_exists) return true;
  bool joined = appendFile(part, partial);
  std::error_code ec;
  fs::remove(part, ec);
  return joined;
}

bool writePartList(const std::string& name, const std::vector<std::string>& parts) {
  platform::Array list(parts.begin(), parts.end());
  return platform::writeFileAtomically(DownloadManager::partListPath(name), platform::Value(std::move(list)).toJSON(),
                                       0600);
}

DownloadObject::PartList readPartList(const std::string& name) {
  auto bytes = platform::readFile(DownloadManager::partListPath(name));
  auto value = bytes ? platform::Value::fromJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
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

fs::path DownloadManager::partialFilePath(const std::string& name) { return downloadsFolder() / (kPartialPrefix + name); }

void DownloadManager::downloadFilesFileName(const std::vector<std::string>& parts, const std::string& name) {
  if (parts.empty()) return;
  // A new download joins its own parts only, under a name that nothing else uses.
  auto entry = std::make_shared<DownloadObject>();
  entry->fileName = freeFileName(name);
  entry->fileMultipleUrl = std::make_shared<const std::vector<std::string>>(parts);
  entry->partIndex = 0;
  entry->joinedBytes = 0;
  entry->fileUrl = parts.front();
  std::error_code ec;
  fs::create_directories(partListPath(entry->fileName).parent_path(), ec);
  if (!writePartList(entry->fileName, parts)) {
    showAlert("Download Error", "cannot write " + partListPath(entry->fileName).string());
    return;
  }
  if (startDownload(entry)) {
    downloads_.push_back(entry);
    postUpdate();
  }
}

void DownloadManager::finishPart(const std::shared_ptr<DownloadObject>& entry, const fs::path& finishedPart) {
  fs::path partial = partialFilePath(entry->fileName);
  if (!joinPart(finishedPart, partial)) {
    stopRequest(*entry);
    entry->status = DownloadObject::kPausedOrFailed;
    showAlert("Download Error", "cannot write " + partial.string());
    saveList();
    postUpdate();
    return;
  }
  std::error_code ec;
  entry->joinedBytes = fs::file_size(partial, ec);
  nextPart(entry);
}

void DownloadManager::nextPart(const std::shared_ptr<DownloadObject>& entry) {
  entry->partIndex = entry->partIndex.value_or(0) + 1;
  entry->validator.clear();
  if (entry->partsLeft() > 0) {
    entry->fileUrl = (*entry->fileMultipleUrl)[*entry->partIndex];
    startTransfer(entry);
    saveListSoon();
    postUpdate();
    return;
  }
  placeFinishedFile(partialFilePath(entry->fileName), entry->fileName);
  std::error_code ec;
  fs::remove(partListPath(entry->fileName), ec);
  removeEntry(entry);
  fs::remove(CommonUtils::previewFilename((downloadsFolder() / entry->fileName).string()), ec);
  saveList();
  postUpdate();
}

void DownloadManager::continueSavedMultiPartDownloads() {
  std::erase_if(downloads_, [](const std::shared_ptr<DownloadObject>& entry) {
    if (!entry->partIndex) return false;
    // Saved before the part list had a file of its own: it is written now, once.
    if (entry->fileMultipleUrl) {
      std::error_code ec;
      fs::create_directories(partListPath(entry->fileName).parent_path(), ec);
      writePartList(entry->fileName, *entry->fileMultipleUrl);
    } else {
      entry->fileMultipleUrl = readPartList(entry->fileName);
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
    bool named = std::any_of(downloads_.begin(), downloads_.end(), [&](const auto& entry) {
      return entry->fileMultipleUrl && entry->fileName + kPartListExtension == path.filename().string();
    });
    std::error_code removed;
    if (!named) fs::remove(path, removed);
  }
}

}  // namespace tandor
