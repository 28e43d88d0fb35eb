/*
 * Keeps at most one block in flight: each write first waits for the previous block, whose failure
 * it then reports.
 */
#include "files/archives/WriteBehind.h"

namespace tandor::archives {

bool WriteBehind::write(const char* bytes, std::size_t count) {
  writer_.waitUntilIdle();
  if (failed_.load()) return false;
  writer_.async([this, bytes, count] {
    if (!file_.write(bytes, count)) failed_.store(true);
  });
  return true;
}

bool WriteBehind::finish() {
  writer_.waitUntilIdle();
  return !failed_.load();
}

}  // namespace tandor::archives
