/*
 * Runs a strip at the bottom of the screen that is filled from one of three banner sources.
 * showAds() draws a number, has chooseBanner() weigh it against the stored allocation, empties the
 * strip and starts the chosen source. A network or platform banner that fails gives way to a house
 * ad, and a house ad on show arms a timer that leads back to showAds(). Banners and the house
 * picture arrive through later callbacks, so flags such as houseAdShown_ and
 * adBannerViewIsVisible_ carry the state between them.
 */
#include "shell/AdViewController.h"

#include <algorithm>
#include <random>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "shell/AdsAllocation.h"

namespace tandor {
namespace {
constexpr int kAdHeight = 90;
constexpr float kStripGrey = 0.5f;

// Any value other than 3 and 4 counts as portrait.
bool isLandscapeValue(int orientation) { return orientation == 3 || orientation == 4; }

int deviceOrientation() { return static_cast<int>(platform::Device::orientation()); }

AdViewController::RandomSource defaultRandomSource() {
  // The engine is shared so that copies of the returned function continue one sequence instead of
  // each repeating it from a copied state.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}
}  // namespace

AdViewController::AdViewController() : ViewController("AdViewController"), random_(defaultRandomSource()) {}

AdViewController::~AdViewController() {
  cancelRedraw();
  // A banner can outlive this controller, for instance while an animation block still holds it,
  // and must not call back into a destroyed delegate.
  if (networkBanner_) networkBanner_->setDelegate(nullptr);
  if (adBannerView_) adBannerView_->setDelegate(nullptr);
}

void AdViewController::viewDidLoad() {
  // Both heights are set first: updateScreenSize() subtracts the status bar and placeView() the
  // strip.
  AD_HEIGHT_ = kAdHeight;
  statusBarHeight_ = platform::Application::shared().statusBarFrame().height();
  updateScreenSize(deviceOrientation());
  placeView();
  view()->setBackgroundColor(platform::Color::gray(kStripGrey));
  currentAdSize_ = {screenWidth_, static_cast<double>(kAdHeight)};
}

void AdViewController::viewDidUnload() {
  if (networkBanner_) networkBanner_->setDelegate(nullptr);
  networkBanner_.reset();
  if (adBannerView_) adBannerView_->setDelegate(nullptr);
  adBannerView_.reset();
  houseAdPicture_.reset();
  houseAdButton_.reset();
  houseAdURL_.clear();
}

void AdViewController::updateScreenSize(int orientation) {
  auto bounds = platform::Screen::main().bounds();
  // The sides are sorted, so the result does not depend on whether the bounds turn with the
  // device. For 320 by 480 and a status bar of 20, portrait gives a width of 320 and 460
  // available, landscape 480 and 300.
  double longer = std::max(bounds.width(), bounds.height());
  double shorter = std::min(bounds.width(), bounds.height());
  bool landscape = isLandscapeValue(orientation);
  screenWidth_ = landscape ? longer : shorter;
  availableHeight_ = (landscape ? shorter : longer) - statusBarHeight_;
  lastOrientation_ = orientation;
}

void AdViewController::placeView() {
  // With 460 available and a strip of 90, the strip starts at 370 and ends at the lower edge.
  view()->setFrame(platform::Rect(0, availableHeight_ - AD_HEIGHT_, screenWidth_, AD_HEIGHT_));
}

void AdViewController::willRotateToInterfaceOrientationDuration(platform::InterfaceOrientation orientation, double) {
  updateScreenSize(static_cast<int>(orientation));
  // Runs after the new size is known, because it may end in a house ad, which is centred by
  // screenWidth_.
  if (adBannerView_ && !adBannerView_->isHidden()) fixupAdView(lastOrientation_);
  placeView();
}

void AdViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) { placeView(); }

void AdViewController::showAds() {
  cancelRedraw();
  int draw = static_cast<int>(random_() % 100);
  adsAllocation_ = platform::UserDefaults::standard().stringForKey(QuilmAdsAllocate);
  auto allocation = parseAdsAllocation(adsAllocation_);
  removeAllAds();
  switch (chooseBanner(allocation, draw)) {
    case BannerChoice::Network: showAdMob(); break;
    case BannerChoice::Platform: showiAd(); break;
    case BannerChoice::HouseAd: getHouseAds(houseAdURL_); break;
    case BannerChoice::Nothing: break;
  }
}

void AdViewController::removeAllAds() {
  removeiAd();
  removeAdMobAds();
  removeHouseAds();
}

void AdViewController::deactivateAds() {
  // The banners stay in the hidden view. The hidden state also keeps a late house picture from
  // being put up and a memory warning from arming the timer again.
  view()->setHidden(true);
  cancelRedraw();
}

void AdViewController::showAdMob() {
  currentAdSize_ = kAdNetworkBannerSize;
  platform::Rect frame((screenWidth_ - kAdNetworkBannerSize.width) / 2, 0, kAdNetworkBannerSize.width,
                       kAdNetworkBannerSize.height);
  // The banner is not in the view yet; adViewDidReceiveAd() adds it once there is something to
  // show.
  networkBanner_ = std::make_shared<platform::AdNetworkBannerView>(frame);
  networkBanner_->setAdUnitID(kAdNetworkUnitIdentifier);
  networkBanner_->setRootViewController(currentViewController_);
  networkBanner_->setDelegate(this);
  networkBanner_->loadRequest({.testing = true});
}

void AdViewController::adViewDidReceiveAd(platform::AdNetworkBannerView& banner) {
  // A late answer from a banner that has been replaced or removed is ignored.
  if (&banner != networkBanner_.get()) return;
  view()->addSubview(networkBanner_);
  // A short bounce: down by its height over 0.2 s and up again over 0.5 s, both at once, so
  // that the banner settles where it started.
  auto shown = networkBanner_;
  // The animation blocks hold this copy, so the banner stays alive for them even if
  // removeAdMobAds() drops the member meanwhile.
  double height = shown->frame().height();
  platform::View::animate(kBannerBounceDownSeconds, [shown, height] {
    shown->setCenter({shown->center().x, shown->center().y + height});
  });
  platform::View::animate(kBannerBounceUpSeconds, [shown, height] {
    shown->setCenter({shown->center().x, shown->center().y - height});
  });
}

void AdViewController::adViewDidFailToReceiveAdWithError(platform::AdNetworkBannerView& banner,
                                                         const platform::AdError&) {
  if (&banner != networkBanner_.get()) return;
  removeAdMobAds();
  getHouseAds(houseAdURL_);
}

void AdViewController::removeAdMobAds() {
  if (!networkBanner_) return;
  networkBanner_->removeFromSuperview();
  networkBanner_->setDelegate(nullptr);
  networkBanner_.reset();
}

void AdViewController::showiAd() {
  // The first call only creates the banner and leaves the rest to its delegate calls. Later calls
  // unhide the same view, which removeiAd() had hidden, and fixupAdView() decides by the last
  // answer whether it or a house ad is shown.
  if (!adBannerViewMade_) {
    createAdBannerView();
    adBannerViewMade_ = true;
    return;
  }
  if (adBannerView_) adBannerView_->setHidden(false);
  fixupAdView(lastOrientation_);
}

void AdViewController::createAdBannerView() {
  adBannerView_ = platform::ADBannerView::create({});
  if (!adBannerView_) return;
  adBannerView_->setDelegate(this);
  view()->addSubview(adBannerView_);
}

void AdViewController::bannerViewDidLoadAd(platform::ADBannerView&) {
  removeAdMobAds();
  removeHouseAds();
  // Set before fixupAdView(), which would otherwise take the banner down and turn to a house ad.
  adBannerViewIsVisible_ = true;
  fixupAdView(deviceOrientation());
}

void AdViewController::bannerViewDidFailToReceiveAdWithError(platform::ADBannerView&, const platform::AdError&) {
  removeAdMobAds();
  adBannerViewIsVisible_ = false;
  fixupAdView(deviceOrientation());
  getHouseAds(houseAdURL_);
}

// Brings the strip in line with adBannerViewIsVisible_; the orientation passed in is not used.
// When the flag is set, the banner is put up, or created anew if it is gone. When it is clear, a
// house ad takes over, but without a banner view nothing happens.
void AdViewController::fixupAdView(int) {
  if (!adBannerView_) {
    if (adBannerViewIsVisible_) {
      removeAllAds();
      createAdBannerView();
    }
    return;
  }
  adBannerView_->setDelegate(this);
  if (!adBannerViewIsVisible_) {
    removeiAd();
    getHouseAds(houseAdURL_);
    return;
  }
  removeHouseAds();
  removeAdMobAds();
  adBannerView_->setFrame(platform::Rect(platform::Point{}, adBannerView_->frame().size));
  currentAdSize_ = adBannerView_->frame().size;
  view()->addSubview(adBannerView_);
}

void AdViewController::removeiAd() {
  // Unlike the other two removals this keeps the object and its delegate, so that showiAd() can
  // reuse it. Being hidden also keeps a rotation from calling fixupAdView().
  if (!adBannerView_) return;
  adBannerView_->removeFromSuperview();
  adBannerView_->setHidden(true);
}

void AdViewController::getHouseAds(const std::string& pictureURL) {
  removeAllAds();
  // Must follow removeAllAds(), which clears it. While the picture is being fetched, this flag
  // records that a house ad is still wanted.
  houseAdShown_ = true;
  if (houseAdPicture_) {
    putUpHouseAd();
    return;
  }
  // The picture comes once per process; until it is here the strip stays empty. The fetch
  // runs beside the main run loop, so a slow server never holds the interface up.
  if (!pictureFetch_.isRunning()) {
    pictureFetch_.start(
        pictureURL, [this](std::shared_ptr<platform::Image> picture) { houseAdPictureFetched(std::move(picture)); });
  }
}

void AdViewController::houseAdPictureFetched(std::shared_ptr<platform::Image> picture) {
  if (!picture) {
    // Nothing to show; the next house ad tries the fetch again.
    if (houseAdButton_) removeHouseAds();
    return;
  }
  houseAdPicture_ = std::move(picture);
  // Put up only when no other banner has taken the strip meanwhile, and the strip was not
  // deactivated while the picture came: then it is kept for the next draw.
  if (houseAdShown_ && !view()->isHidden()) putUpHouseAd();
}

void AdViewController::putUpHouseAd() {
  // Both callers make sure that houseAdPicture_ is set. removeHouseAds() drops the button, so the
  // next one is centred by the screen width of that moment.
  if (!houseAdButton_) {
    auto size = houseAdPicture_->size();
    houseAdButton_ = std::make_shared<platform::Button>(
        platform::ButtonType::Custom, platform::Rect((screenWidth_ - size.width) / 2, 0, size.width, size.height));
    houseAdButton_->setImage(houseAdPicture_);
    houseAdButton_->addTarget(platform::ControlEventTouchDown, [this](platform::Control&) { clickHouseAd(); });
  }
  houseAdShown_ = true;
  houseAdButton_->setHidden(false);
  currentAdSize_ = houseAdButton_->frame().size;
  view()->addSubview(houseAdButton_);
  // The timer fires once, so each house ad put up arms the next draw.
  scheduleRedraw();
}

void AdViewController::updateAds() {
  houseAdTimer_.stop();
  showAds();
}

void AdViewController::clickHouseAd() {
  platform::NotificationCenter::defaultCenter().post(kHouseAdClickedNotification, this);
}

void AdViewController::removeHouseAds() {
  // Stopped even when no button is up, so that a platform banner that loads also ends a pending
  // redraw.
  cancelRedraw();
  if (houseAdButton_ && houseAdShown_) {
    houseAdButton_->removeFromSuperview();
    houseAdButton_.reset();
  }
  // Cleared without a button too: a picture still on its way is then kept but not put up.
  houseAdShown_ = false;
}

void AdViewController::scheduleRedraw() {
  houseAdTimer_.start(kHouseAdRedrawSeconds, false, [this] { updateAds(); });
}

void AdViewController::cancelRedraw() { houseAdTimer_.stop(); }

// These heights depend on orientation alone; the strip itself keeps AD_HEIGHT_.
double AdViewController::getBannerHeight(int orientation) { return isLandscapeValue(orientation) ? 32 : 50; }

double AdViewController::getBannerHeight() const { return getBannerHeight(deviceOrientation()); }

void AdViewController::didReceiveMemoryWarning() {
  ViewController::didReceiveMemoryWarning();
  removeAllAds();
  // Armed after removeAllAds(), which stops the timer through removeHouseAds(); the redraw then
  // fills the emptied strip again.
  if (isViewLoaded() && !view()->isHidden()) scheduleRedraw();
}

void AdViewController::openReferralURL(const std::string& address) { referralOpener_.open(address); }

}  // namespace tandor
