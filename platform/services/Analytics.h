#pragma once
// The usage-analytics recorder: keeps the hits it is given, in order, and appends each as one
// JSON line to Library/Analytics.log, which keeps its newest lines within kLargestAnalyticsLog
// bytes. It sends nothing anywhere.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

// The size at which Analytics.log drops its older half.
inline constexpr std::uintmax_t kLargestAnalyticsLog = 256 * 1024;

struct AnalyticsHit {
  std::string type;  // "tracker", "event", "screenview", "session" or "exception"
  Dictionary fields;
};

class Analytics {
 public:
  static Analytics& shared();

  // The tracker's screen-name field: set once, it stays for the later hits.
  void setScreenName(const std::string& name);
  std::string screenName() const;

  // The web-analytics tracker the later hits go to: its id, how often hits are sent, and whether
  // an uncaught exception is reported. Recorded as a "tracker" hit.
  void createTracker(const std::string& trackingId, double dispatchSeconds, bool reportUncaughtExceptions);
  // An exception nothing caught, when the tracker reports them: an "exception" hit.
  void reportUncaughtException(const std::string& what);

  void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                 const std::optional<Value>& value);
  void sendScreenView(const std::string& screenName);
  void startSession(const std::string& key);

  std::vector<AnalyticsHit> hits() const;
  void clear();

 private:
  void record(AnalyticsHit hit);

  mutable std::mutex mutex_;
  std::string screenName_;
  bool reportsExceptions_ = false;
  std::vector<AnalyticsHit> hits_;
};

}  // namespace platform
