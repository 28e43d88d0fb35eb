#pragma once
// The local folders' copies, and moves that cross file systems (a copy, then the source
// removed), each on a thread of its own: a large file never holds the window. While any runs the
// file manager's busy notice shows; a stop request (the program quitting) ends a copy between two
// blocks, its partial copy removed.
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include "platform/foundation/WorkerThread.h"

namespace tandor {

class BackgroundCopies : public std::enable_shared_from_this<BackgroundCopies> {
 public:
  struct Job {
    std::filesystem::path source;
    std::filesystem::path destination;
    bool removeSource = false;  // a move: the source goes once its copy is in place
  };
  // Called on the main thread once the copy ended: empty on success, else the copy's error
  // (operation_canceled after a stop request).
  using Done = std::function<void(std::error_code)>;

  static std::shared_ptr<BackgroundCopies> create() {
    return std::shared_ptr<BackgroundCopies>(new BackgroundCopies());
  }
  // Main thread only.
  void start(Job job, Done done);
  int running() const { return running_; }

 private:
  BackgroundCopies() = default;
  void ended(const Done& done, std::error_code error);

  int running_ = 0;
  // Last, so that destroying the object stops its copies and waits for their threads first
  // (each stops within one block).
  platform::WorkerThreads threads_;
};

}  // namespace tandor
