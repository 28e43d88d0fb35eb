#pragma once
// Reads the saved history ("history.plist") so that a long one never holds up the start or the
// quit. A file of the size the store keeps is read at once; a longer one (an older version's,
// one edited by hand) is read on a thread of its own, which checks between the file's steps, the
// property list's parse steps and entries whether it is still wanted, and hands what it read to
// the main run loop. A reader that is stopped (the program quits, the history is cleared) hands
// nothing over, sets nothing aside and says nothing, and the file stays as it is; the one step
// that cannot stop half-way, the property-list library's own parse, goes on unseen after the
// stop, touching nothing but its own copy, so that the quit never waits for it.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

#include "browser/model/HistoryStore.h"

namespace tandor {

struct SavedHistory {
  HistoryStore history;
  // Parts of the file that were not as the program saves them (SavedLocations.h); the file
  // is then to be kept aside before the history is saved over it.
  std::size_t partsNotAsSaved = 0;
};

class SavedHistoryReader {
 public:
  // Files up to this size (ten times what the store's bound takes) are read on the main thread.
  static constexpr std::uintmax_t kReadAtOnceBytes = 256 * 1024;

  using Done = std::function<void(SavedHistory)>;

  SavedHistoryReader() = default;
  ~SavedHistoryReader();
  SavedHistoryReader(const SavedHistoryReader&) = delete;
  SavedHistoryReader& operator=(const SavedHistoryReader&) = delete;

  // Reads `file` whose root holds the history under `key`; `done` runs on the main thread,
  // before this returns when the file is small or missing, else once the worker has read it.
  // A file that is no archive is set aside (SavedFiles.h) and read as an empty history.
  void read(const std::filesystem::path& file, const char* key, Done done);
  // Whether the file is not to be saved over: from the start of a read on the worker until its
  // history is handed over, and for good once such a read was stopped (the file then keeps the
  // history it holds).
  bool holdsFile() const;
  // Drops the read under way: its `done` never runs.
  void stop();
  // Drops the read under way, and lets the file be saved over (the history was cleared).
  void release();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tandor
