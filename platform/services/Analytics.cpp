/*
 * Turns trackers, events, screen views, sessions and exceptions into hits, which record() both
 * keeps in memory and appends to the log as JSON. The remembered screen name is shared state: an
 * event copies it at the moment it is sent. One non-recursive mutex guards the state, so callers
 * of record() must have released it, because record() locks it again. clear() empties the memory
 * but leaves the log file.
 */
#include "platform/services/Analytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"

namespace platform {
namespace {
// Once the log reaches its bound, its older half goes: the newest lines stay, from a line's start.
void keepWithinBound(const std::filesystem::path& log) {
  std::error_code ec;
  // On failure, such as a log not yet created, file_size returns the largest uintmax_t, so the
  // comparison is false and ec decides.
  if (std::filesystem::file_size(log, ec) < kLargestAnalyticsLog || ec) return;
  auto bytes = readFile(log);
  if (!bytes) return;
  // A log of 262144 bytes is searched from byte 131072; the line cut there goes too, and the kept
  // part starts after its newline. With no newline in the second half, nothing is kept.
  auto from = std::find(bytes->begin() + static_cast<long>(bytes->size() / 2), bytes->end(), '\n');
  if (from != bytes->end()) ++from;
  writeFileAtomically(log, std::string_view(reinterpret_cast<const char*>(&*bytes->begin()) + (from - bytes->begin()),
                                            static_cast<std::size_t>(bytes->end() - from)));
}

void appendLine(const std::filesystem::path& log, const std::string& line) {
  // Trimming first means the line about to be added is not among those dropped.
  keepWithinBound(log);
  // What the person searched for is in it: the owner's alone, as every file the program keeps.
  int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kOwnerOnlyMode);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}
}  // namespace

Analytics& Analytics::shared() {
  static Analytics* analytics = new Analytics();
  return *analytics;
}

void Analytics::setScreenName(const std::string& name) {
  std::lock_guard lock(mutex_);
  screenName_ = name;
}

std::string Analytics::screenName() const {
  std::lock_guard lock(mutex_);
  return screenName_;
}

void Analytics::createTracker(const std::string& trackingId, double dispatchSeconds, bool reportUncaughtExceptions) {
  {
    std::lock_guard lock(mutex_);
    reportsExceptions_ = reportUncaughtExceptions;
  }
  record({"tracker",
          {{"trackingId", trackingId},
           {"dispatchInterval", dispatchSeconds},
           {"uncaughtExceptions", reportUncaughtExceptions}}});
}

void Analytics::reportUncaughtException(const std::string& what) {
  {
    std::lock_guard lock(mutex_);
    // The flag starts false, so exceptions reported before createTracker() leave no hit.
    if (!reportsExceptions_) return;
  }
  record({"exception", {{"description", what}, {"fatal", true}}});
}

void Analytics::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                          const std::optional<Value>& value) {
  Dictionary fields{{"category", category}, {"action", action}, {"label", label}, {"screenName", screenName()}};
  if (value) fields["value"] = *value;
  record({"event", std::move(fields)});
}

void Analytics::sendScreenView(const std::string& name) {
  setScreenName(name);
  record({"screenview", {{"screenName", name}}});
}

void Analytics::startSession(const std::string& key) { record({"session", {{"key", key}}}); }

void Analytics::record(AnalyticsHit hit) {
  // Copied because hit is moved into hits_ below; the time goes into the log line alone.
  Dictionary line = hit.fields;
  line["type"] = hit.type;
  line["time"] = Clock::wallSeconds();
  {
    std::lock_guard lock(mutex_);
    hits_.push_back(std::move(hit));
    // Appended under the lock, so the log has the same order as hits_ and two threads cannot trim
    // and append at once.
    appendLine(AppFolders::library() / "Analytics.log", Value(std::move(line)).toJSON() + '\n');
  }
}

std::vector<AnalyticsHit> Analytics::hits() const {
  std::lock_guard lock(mutex_);
  return hits_;
}

void Analytics::clear() {
  std::lock_guard lock(mutex_);
  hits_.clear();
}

}  // namespace platform
