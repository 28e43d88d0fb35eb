#include "files/archives/WriteBehind.h"

namespace tandor::archives {

WriteBehind::WriteBehind(ExtractedFile& file) : file_(file), thread_([this] { run(); }) {}

WriteBehind::~WriteBehind() {
  {
    std::unique_lock lock(mutex_);
    waitIdle(lock);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool WriteBehind::write(const char* bytes, std::size_t count) {
  {
    std::unique_lock lock(mutex_);
    waitIdle(lock);
    if (failed_) return false;
    bytes_ = bytes;
    count_ = count;
    busy_ = true;
  }
  changed_.notify_all();
  return true;
}

bool WriteBehind::finish() {
  std::unique_lock lock(mutex_);
  waitIdle(lock);
  return !failed_;
}

void WriteBehind::waitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !busy_; });
}

void WriteBehind::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    const char* bytes = bytes_;
    std::size_t count = count_;
    lock.unlock();
    bool written = file_.write(bytes, count);
    lock.lock();
    failed_ = failed_ || !written;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace tandor::archives
