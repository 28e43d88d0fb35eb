#pragma once
// The ad services' stand-in. No ad network and no platform ad service exist here, so every
// banner request fails with kAdErrorNoFill, unless a test tells the service to fill requests.
// Each request is recorded, so that tests see what the banners asked for.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class AdBannerKind { Network, Platform };

struct AdRequestRecord {
  AdBannerKind kind = AdBannerKind::Network;
  std::string adUnitID;  // empty for the platform banner
  bool testing = false;
};

inline constexpr int kAdErrorNoFill = 1;

struct AdError {
  int code = kAdErrorNoFill;
  std::string description;
};

class AdService {
 public:
  static AdService& shared();

  // Whether banner requests receive an ad (off by default: there is no ad service).
  void setFillsRequests(bool fills);
  // Whether the platform's banner class exists (on by default; tests take it away).
  bool isPlatformBannerAvailable() const;
  void setPlatformBannerAvailable(bool available);

  // Records a request and reports its outcome later on the main run loop, as an ad service
  // answers: no error when it receives an ad, else the no-fill error.
  void request(AdRequestRecord record, std::function<void(const std::optional<AdError>&)> report);
  std::vector<AdRequestRecord> requests() const;
  // Forgets the recorded requests and returns to the defaults.
  void reset();

 private:
  mutable std::mutex mutex_;
  bool fills_ = false;
  bool platformBannerAvailable_ = true;
  std::vector<AdRequestRecord> requests_;
};

}  // namespace platform
