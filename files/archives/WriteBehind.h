#pragma once
// Writes an extracted file's blocks on a thread of its own, so that inflating the next block
// overlaps writing the last one: for large entries, where the two take about as long.
#include <atomic>
#include <cstddef>

#include "files/archives/ExtractedFile.h"
#include "platform/foundation/SerialQueue.h"

namespace tandor::archives {

class WriteBehind {
 public:
  // Destroying it waits for the last block.
  explicit WriteBehind(ExtractedFile& file) : file_(file) {}

  // Waits until the block handed over before is written, then hands over this one, which must
  // stay untouched until the next call or finish(). False once a write failed: nothing more is written.
  bool write(const char* bytes, std::size_t count);
  // Waits until everything handed over is written; false when a write failed.
  bool finish();

 private:
  ExtractedFile& file_;
  std::atomic<bool> failed_{false};
  platform::SerialQueue writer_;  // last, so that it finishes its block before the rest goes
};

}  // namespace tandor::archives
