#pragma once
// The banner strip: 90 points high at the bottom of the root screen, showing one banner at a
// time: the ad network's, the platform's own, or a house ad (a picture from the address the
// configuration profile names, linking to a target address). Which one is drawn at random by
// the allocation in "QuilmAdsAllocate" (AdsAllocation). The strip draws only when asked
// (showAds); a failed network or platform banner falls back to the house ad, and the house ad
// draws again every 15 seconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/TimerHandle.h"
#include "platform/services/ADBannerView.h"
#include "platform/services/AdNetworkBannerView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "shell/HouseAdPictureFetch.h"
#include "shell/ReferralURLOpener.h"

namespace tandor {

inline constexpr const char* QuilmAdsAllocate = "QuilmAdsAllocate";
inline constexpr const char* kHouseAdClickedNotification = "houseAdClicked";
// Fifteen hexadecimal digits and a blank, as the ad network knows the unit.
inline constexpr const char* kAdNetworkUnitIdentifier = "c82f05e3a6b91d4 ";
inline constexpr platform::Size kAdNetworkBannerSize{728, 90};
inline constexpr double kHouseAdRedrawSeconds = 15.0;
inline constexpr double kBannerBounceDownSeconds = 0.2;
inline constexpr double kBannerBounceUpSeconds = 0.5;
inline constexpr double kDefaultStatusBarHeight = 20;

class AdViewController : public platform::ViewController,
                         public platform::AdNetworkBannerViewDelegate,
                         public platform::ADBannerViewDelegate {
 public:
  // Answers a 32-bit random number; the draw is that number modulo 100.
  using RandomSource = std::function<std::uint32_t()>;

  AdViewController();
  ~AdViewController() override;

  int AD_HEIGHT() const { return AD_HEIGHT_; }
  const std::optional<std::string>& adsAllocation() const { return adsAllocation_; }
  void setAdsAllocation(std::optional<std::string> allocation) { adsAllocation_ = std::move(allocation); }
  const std::string& houseAdURL() const { return houseAdURL_; }
  void setHouseAdURL(const std::string& url) { houseAdURL_ = url; }
  const std::string& houseAdtargetURL() const { return houseAdtargetURL_; }
  void setHouseAdtargetURL(const std::string& url) { houseAdtargetURL_ = url; }
  platform::ADBannerView* adBannerView() const { return adBannerView_.get(); }
  bool adBannerViewIsVisible() const { return adBannerViewIsVisible_; }
  platform::Size currentAdSize() const { return currentAdSize_; }
  // The controller the network banner presents its screens from; not retained.
  platform::ViewController* currentViewController() const { return currentViewController_; }

  // The strip's view of the screen, as the last orientation gave it.
  double screenWidth() const { return screenWidth_; }
  double availableHeight() const { return availableHeight_; }
  double statusBarHeight() const { return statusBarHeight_; }
  platform::AdNetworkBannerView* networkBanner() const { return networkBanner_.get(); }
  platform::Button* houseAdButton() const { return houseAdButton_.get(); }
  bool isHouseAdTimerRunning() const { return houseAdTimer_.isActive(); }
  bool isFetchingHouseAdPicture() const { return pictureFetch_.isRunning(); }

  void setRandomSource(RandomSource source) { random_ = std::move(source); }

  // Called by the browser screen.
  void showAds();
  void removeAllAds();
  void deactivateAds();

  void updateScreenSize(int orientation);
  void showAdMob();
  void showiAd();
  void createAdBannerView();
  void fixupAdView(int orientation);
  void getHouseAds(const std::string& pictureURL);
  void updateAds();
  void removeiAd();
  void removeAdMobAds();
  void removeHouseAds();
  void clickHouseAd();
  // 32 for the two landscape orientations, else 50.
  static double getBannerHeight(int orientation);
  double getBannerHeight() const;
  // Questions of the ad network's older interface.
  bool useTestAd() const { return true; }
  bool shouldRefreshAd() const { return false; }
  void openReferralURL(const std::string& address);

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }
  void didReceiveMemoryWarning() override;

  void adViewDidReceiveAd(platform::AdNetworkBannerView& banner) override;
  void adViewDidFailToReceiveAdWithError(platform::AdNetworkBannerView& banner, const platform::AdError&) override;
  void bannerViewDidLoadAd(platform::ADBannerView& banner) override;
  void bannerViewDidFailToReceiveAdWithError(platform::ADBannerView& banner, const platform::AdError&) override;

 protected:
  void viewDidLoad() override;
  void viewDidUnload() override;
  void willRotateToInterfaceOrientationDuration(platform::InterfaceOrientation orientation, double) override;
  void didRotateFromInterfaceOrientation(platform::InterfaceOrientation) override;

 private:
  void placeView();
  void putUpHouseAd();
  void houseAdPictureFetched(std::shared_ptr<platform::Image> picture);
  void scheduleRedraw();
  void cancelRedraw();

  int AD_HEIGHT_ = 0;
  std::optional<std::string> adsAllocation_;
  std::string houseAdURL_;
  std::string houseAdtargetURL_;
  std::shared_ptr<platform::AdNetworkBannerView> networkBanner_;
  std::shared_ptr<platform::ADBannerView> adBannerView_;
  bool adBannerViewIsVisible_ = false;
  platform::Size currentAdSize_;
  platform::ViewController* currentViewController_ = nullptr;

  // One strip exists in the process, so these hold for the whole process.
  double screenWidth_ = 0;
  double availableHeight_ = 0;
  double statusBarHeight_ = kDefaultStatusBarHeight;
  int lastOrientation_ = 0;
  std::shared_ptr<platform::Image> houseAdPicture_;
  std::shared_ptr<platform::Button> houseAdButton_;
  platform::TimerHandle houseAdTimer_;
  bool houseAdShown_ = false;
  bool adBannerViewMade_ = false;

  HouseAdPictureFetch pictureFetch_;
  ReferralURLOpener referralOpener_;
  RandomSource random_;
};

}  // namespace tandor
