#pragma once
// Fetches the house-ad picture through the HTTP client without blocking the main run loop. The
// whole fetch is bounded by a deadline on the run loop's clock: a server that stalls, or an
// answer that is not a PNG or JPEG picture, makes a failed fetch.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/TimerHandle.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Image.h"

namespace tandor {

inline constexpr double kHouseAdFetchTimeoutSeconds = 10.0;
// A house-ad picture is a banner; an answer larger than this is refused.
inline constexpr std::size_t kHouseAdPictureMaxBytes = 4 * 1024 * 1024;

class HouseAdPictureFetch {
 public:
  // Runs once on the main run loop with the picture, or nullptr when the fetch failed.
  using Completion = std::function<void(std::shared_ptr<platform::Image>)>;

  HouseAdPictureFetch() = default;
  // Cancels a running fetch; its completion never runs.
  ~HouseAdPictureFetch();
  HouseAdPictureFetch(const HouseAdPictureFetch&) = delete;
  HouseAdPictureFetch& operator=(const HouseAdPictureFetch&) = delete;

  bool isRunning() const { return task_ != nullptr; }
  // Starts fetching `url`; a fetch already running is cancelled first.
  void start(const std::string& url, Completion completion);
  void cancel();

 private:
  void finish(bool succeeded);

  std::shared_ptr<platform::HttpTask> task_;
  platform::TimerHandle deadline_;
  long status_ = 0;
  std::string body_;
  Completion completion_;
};

}  // namespace tandor
