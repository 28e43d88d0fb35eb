/*
 * Holds the process-wide ad settings and the request log behind one mutex, and answers requests
 * through the main run loop.
 */
#include "platform/services/AdService.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

AdService& AdService::shared() {
  static AdService* service = new AdService();
  return *service;
}

void AdService::setFillsRequests(bool fills) {
  std::lock_guard lock(mutex_);
  fills_ = fills;
}

bool AdService::isPlatformBannerAvailable() const {
  std::lock_guard lock(mutex_);
  return platformBannerAvailable_;
}

void AdService::setPlatformBannerAvailable(bool available) {
  std::lock_guard lock(mutex_);
  platformBannerAvailable_ = available;
}

void AdService::request(AdRequestRecord record, std::function<void(const std::optional<AdError>&)> report) {
  bool fills = false;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(record));
    // Read under the same lock as the recording, so the outcome is settled here; a later
    // setFillsRequests() does not change a pending answer.
    fills = fills_;
  }
  std::optional<AdError> error;
  if (!fills) error = AdError{kAdErrorNoFill, "No ad service is available"};
  // Queued after the lock is released, so report can call back into the service without
  // deadlocking.
  RunLoop::main().performOnMainThread([report = std::move(report), error] { report(error); });
}

std::vector<AdRequestRecord> AdService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void AdService::reset() {
  std::lock_guard lock(mutex_);
  fills_ = false;
  platformBannerAvailable_ = true;
  requests_.clear();
}

}  // namespace platform
