#pragma once
// Writes an extracted file's blocks on a thread of its own, so that inflating the next block
// overlaps writing the last one: for large entries, where the two take about as long.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "files/archives/ExtractedFile.h"

namespace tandor::archives {

class WriteBehind {
 public:
  explicit WriteBehind(ExtractedFile& file);
  // Waits for the last block.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Waits until the block handed over before is written, then hands over this one, which must
  // stay untouched until the next call or finish(). False once a write failed: nothing more is written.
  bool write(const char* bytes, std::size_t count);
  // Waits until everything handed over is written; false when a write failed.
  bool finish();

 private:
  void run();
  // With the lock held: waits until no block is being written.
  void waitIdle(std::unique_lock<std::mutex>& lock);

  ExtractedFile& file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* bytes_ = nullptr;
  std::size_t count_ = 0;
  bool busy_ = false;
  bool failed_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tandor::archives
