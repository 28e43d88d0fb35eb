#include "platform/services/Analytics.h"

#include <fstream>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"

namespace platform {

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
          {{"trackingId", trackingId}, {"dispatchInterval", dispatchSeconds}, {"uncaughtExceptions", reportUncaughtExceptions}}});
}

void Analytics::reportUncaughtException(const std::string& what) {
  {
    std::lock_guard lock(mutex_);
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
  Dictionary line = hit.fields;
  line["type"] = hit.type;
  line["time"] = Clock::wallSeconds();
  {
    std::lock_guard lock(mutex_);
    hits_.push_back(std::move(hit));
    std::ofstream log(AppFolders::library() / "Analytics.log", std::ios::app);
    log << Value(std::move(line)).toJSON() << '\n';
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
