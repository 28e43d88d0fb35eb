#pragma once
// The platform's own banner view. It asks the ad service for an ad as soon as it is made; with
// an ad it takes the banner size (the screen's portrait width, 50 points high on the phone, 66
// on the tablet) and tells its delegate.
#include <memory>

#include "platform/services/AdService.h"
#include "platform/ui/View.h"

namespace platform {

class ADBannerView;

class ADBannerViewDelegate {
 public:
  virtual ~ADBannerViewDelegate() = default;
  virtual void bannerViewDidLoadAd(ADBannerView&) {}
  virtual void bannerViewDidFailToReceiveAdWithError(ADBannerView&, const AdError&) {}
};

class ADBannerView : public View {
 public:
  // Whether the platform offers the class (AdService::isPlatformBannerAvailable).
  static bool isAvailable();
  // A banner that starts loading; nullptr when the class is not available.
  static std::shared_ptr<ADBannerView> create(Rect frame);

  explicit ADBannerView(Rect frame) : View(frame) {}

  ADBannerViewDelegate* delegate() const { return delegate_; }
  void setDelegate(ADBannerViewDelegate* delegate) { delegate_ = delegate; }

 private:
  void load();

  ADBannerViewDelegate* delegate_ = nullptr;
};

}  // namespace platform
