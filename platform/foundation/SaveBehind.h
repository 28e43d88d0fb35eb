#pragma once
// A file saved behind the main thread: each `save` hands over how to make the file's newest
// bytes and returns at once; a worker makes and writes them (atomically, Files.h) a moment
// later, so that the saves asked for meanwhile come to one write, of the newest. For a store
// that changes with use (the history), whose writes must never hold up the run loop.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/Value.h"

namespace platform {

class SaveBehind {
 public:
  // Called on the worker: it must work on its own copy of what it saves.
  using Contents = std::function<Data()>;
  // How long after a save the write starts, gathering the saves meanwhile.
  static constexpr double kDelaySeconds = 0.25;

  SaveBehind();
  // Writes what is still waiting, then stops the worker.
  ~SaveBehind();
  SaveBehind(const SaveBehind&) = delete;
  SaveBehind& operator=(const SaveBehind&) = delete;

  // `file` is to hold what `contents` makes; replaces a save of it that has not been written yet.
  void save(std::filesystem::path file, Contents contents);
  // Writes the waiting save now, on the calling thread, after a write under way has ended.
  // False when the write failed (Files.h names the file).
  bool flush();

 private:
  struct State;
  std::shared_ptr<State> state_;
  SerialQueue worker_;  // last: it ends, its jobs run, before the state goes
};

}  // namespace platform
