#include "browser/model/SavedHistoryReader.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "browser/tabs/SavedLocations.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SavedFiles.h"

namespace tandor {

// Between the reader and its worker. The mutex is held wherever the worker touches anything
// beyond its own copy (the file, the log, the main run loop), so that once `stopped` is set and
// the mutex taken after it the worker touches nothing more. The file's read asks `stopped`
// between its steps, so that a stop waits for one step of it, not for the whole file.
struct SavedHistoryReader::Shared {
  std::mutex mutex;
  std::atomic<bool> stopped = false;
  bool handedOver = false;
  std::thread thread;
};

namespace {

// The history under `key` of an archive's root; a root that is no dictionary counts as a part
// not as saved.
SavedHistory historyFrom(const std::optional<platform::Value>& root, const std::string& key,
                         const std::function<bool()>& keepGoing) {
  SavedHistory saved;
  if (root && !root->isDictionary()) saved.partsNotAsSaved = 1;
  const platform::Value* list = root ? root->find(key) : nullptr;
  if (!list) return saved;
  LocationsRead read = readLocations(*list, LocationList::Dictionary, keepGoing);
  for (auto& entry : read.entries) {
    auto url = entry->weburl();
    saved.history[url] = std::move(entry);
  }
  saved.partsNotAsSaved = read.partsNotAsSaved;
  return saved;
}

}  // namespace

SavedHistoryReader::~SavedHistoryReader() { stop(); }

bool SavedHistoryReader::holdsFile() const {
  if (!shared_) return false;
  std::lock_guard lock(shared_->mutex);
  return !shared_->handedOver;
}

void SavedHistoryReader::stop() {
  if (!shared_) return;
  shared_->stopped = true;
  { std::lock_guard waitForTheWorkersStep(shared_->mutex); }
  // The worker may be inside the parse: it ends on its own, touching only its copy.
  if (shared_->thread.joinable()) shared_->thread.detach();
}

void SavedHistoryReader::release() {
  stop();
  shared_.reset();
}

void SavedHistoryReader::read(const std::filesystem::path& file, const char* key, Done done) {
  release();
  shared_ = std::make_shared<Shared>();
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  if (error || size <= kReadAtOnceBytes) {
    auto root = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(file);
    shared_->handedOver = true;
    done(historyFrom(root, key, {}));
    return;
  }
  shared_->thread = std::thread([shared = shared_, file, key = std::string(key), done = std::move(done)]() mutable {
    const std::function<bool()> keepGoing = [&shared] { return !shared->stopped; };
    std::optional<platform::Data> bytes;
    {
      std::lock_guard lock(shared->mutex);
      if (shared->stopped) return;
      bytes = platform::readSavedFile(file, keepGoing);
      if (shared->stopped) return;
    }
    auto root = bytes ? platform::KeyedUnarchiver::unarchiveObjectWithData(*bytes, keepGoing) : std::nullopt;
    // A parse the stop cut short gives nothing either: the stop is seen below, before anything
    // is set aside.
    const bool corrupt = bytes && !root;
    bytes.reset();
    SavedHistory saved = historyFrom(root, key, keepGoing);
    root.reset();
    std::lock_guard lock(shared->mutex);
    if (shared->stopped) return;
    if (corrupt) platform::setAsideCorruptFile(file);
    platform::RunLoop::main().performOnMainThread(
        [shared, saved = std::make_shared<SavedHistory>(std::move(saved)), done = std::move(done)]() mutable {
          {
            std::lock_guard lock(shared->mutex);
            if (shared->stopped) return;
            shared->handedOver = true;
          }
          if (shared->thread.joinable()) shared->thread.join();
          done(std::move(*saved));
        });
  });
}

}  // namespace tandor
