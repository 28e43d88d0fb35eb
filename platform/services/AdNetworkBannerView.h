#pragma once
// The ad network's banner view: an ad-unit identifier, the controller that would present the
// ad's screens, a delegate, and requests that the ad service answers (AdService).
#include <string>

#include "platform/services/AdService.h"
#include "platform/ui/View.h"

namespace platform {

class AdNetworkBannerView;
class ViewController;

struct AdRequest {
  bool testing = false;  // a test request: the network serves test ads
};

class AdNetworkBannerViewDelegate {
 public:
  virtual ~AdNetworkBannerViewDelegate() = default;
  virtual void adViewDidReceiveAd(AdNetworkBannerView&) {}
  virtual void adViewDidFailToReceiveAdWithError(AdNetworkBannerView&, const AdError&) {}
};

class AdNetworkBannerView : public View {
 public:
  using View::View;

  const std::string& adUnitID() const { return adUnitID_; }
  void setAdUnitID(const std::string& id) { adUnitID_ = id; }
  ViewController* rootViewController() const { return rootViewController_; }
  void setRootViewController(ViewController* controller) { rootViewController_ = controller; }
  AdNetworkBannerViewDelegate* delegate() const { return delegate_; }
  void setDelegate(AdNetworkBannerViewDelegate* delegate) { delegate_ = delegate; }

  // The delegate hears the answer on the main run loop, unless the banner is gone by then.
  void loadRequest(const AdRequest& request);

 private:
  std::string adUnitID_;
  ViewController* rootViewController_ = nullptr;
  AdNetworkBannerViewDelegate* delegate_ = nullptr;
};

}  // namespace platform
