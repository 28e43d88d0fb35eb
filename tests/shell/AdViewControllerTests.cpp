/*
 * Checks how the advertising strip places itself and which banner it shows, from a fixed series of
 * draws, a stored allocation and a scripted ad service. A draw leads to a network banner, a
 * platform banner, nothing, or a house ad whose picture comes from a local HTTP server. Ad service
 * answers reach the strip when the main run loop is polled, so the tests can look at it both
 * before and after an answer. Redraws and timeouts follow a manual clock. The ad service, device
 * and application are shared by the whole process, so the fixture sets them up again for each
 * test.
 */
#include <gtest/gtest.h>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AdService.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "shell/AdViewController.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

using namespace tandor;
using platform::AdBannerKind;
using platform::AdService;
using platform::Rect;
using platform::Size;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

namespace {
// Gives an empty string if the resource can't be read; the served picture is then no valid image
// and the house ad tests fail.
std::string pictureBytes() {
  auto bytes = platform::readFile(platform::AppFolders::resourcePath("circle", "png"));
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}
// Must match the size of the circle picture, since the house ad button takes its frame from the
// picture.
constexpr Size kPictureSize{40, 40};

TestHttpResponse picture() { return {200, {{"Content-Type", "image/png"}}, pictureBytes()}; }
}  // namespace

class BannerStripTest : public ::testing::Test {
 protected:
  // No requests are filled after this reset, so a test that wants an ad to arrive must call
  // setFillsRequests(true) itself.
  void SetUp() override {
    AdService::shared().reset();
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
    platform::Device::setOrientation(platform::DeviceOrientation::Portrait);
    platform::Application::shared().setStatusBarHidden(false);
  }
  // The strip goes first, while the service it made its banners with is still as the test left it.
  // The status bar is not put back here; SetUp shows it again for the next test of this fixture.
  void TearDown() override {
    strip.reset();
    AdService::shared().reset();
    platform::Device::setIdiom(idiom);
    platform::Device::setOrientation(platform::DeviceOrientation::Portrait);
  }

  // Makes the strip (its view loaded) with a fixed sequence of draws, repeated when used up.
  void makeStrip(std::vector<std::uint32_t> sequence = {0}) {
    strip = std::make_shared<AdViewController>();
    strip->setRandomSource([sequence, next = std::size_t{0}]() mutable { return sequence[next++ % sequence.size()]; });
    strip->view();
  }
  void allocate(const std::string& text) { platform::UserDefaults::standard().setString(QuilmAdsAllocate, text); }
  // The comparison adds 1 for a matching request and 0 for another.
  std::size_t requestsOf(AdBannerKind kind) const {
    std::size_t n = 0;
    for (const auto& r : AdService::shared().requests()) n += r.kind == kind;
    return n;
  }
  // Runs the main run loop until the house-ad fetch has ended.
  bool fetchEnded() {
    return platform::RunLoop::main().runUntil([&] { return !strip->isFetchingHouseAdPicture(); },
                                              testsupport::kPatience);
  }

  testsupport::TempHome home;
  // Time stands still unless a test advances it, which makes checks just before and at a deadline
  // exact.
  platform::ManualClock clock;
  // Read when the fixture is constructed, before SetUp switches to Pad, so TearDown can restore
  // the idiom found.
  platform::UserInterfaceIdiom idiom = platform::Device::idiom();
  std::shared_ptr<AdViewController> strip;
};

TEST_F(BannerStripTest, LoadedViewSitsAtTheBottomOfTheScreenNinetyPointsHigh) {
  makeStrip();
  EXPECT_EQ(strip->AD_HEIGHT(), 90);
  EXPECT_EQ(strip->statusBarHeight(), 20);
  // The frame lies below the status bar's 20 points: 1024 - 20 - 90 puts its top at 914.
  EXPECT_EQ(strip->view()->frame(), Rect(0, 1024 - 20 - 90, 768, 90));
  EXPECT_EQ(strip->currentAdSize(), (Size{768, 90}));
}

TEST_F(BannerStripTest, RotatingToLandscapeMovesTheStripToTheLandscapeBottomAndWidth) {
  makeStrip();
  ASSERT_TRUE(strip->rotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft));
  EXPECT_EQ(strip->screenWidth(), 1024);
  EXPECT_EQ(strip->availableHeight(), 768 - 20);
  // In landscape the sides swap, so the top is 768 - 20 - 90 = 658 and the width 1024.
  EXPECT_EQ(strip->view()->frame(), Rect(0, 768 - 20 - 90, 1024, 90));
  // A network banner drawn now is centred on the landscape width.
  AdService::shared().setFillsRequests(true);
  strip->showAds();
  platform::RunLoop::main().poll();
  ASSERT_NE(strip->networkBanner(), nullptr);
  // (1024 - 728) / 2 leaves 148 points on each side; the portrait width would give 20.
  EXPECT_EQ(strip->networkBanner()->frame(), Rect((1024 - 728) / 2.0, 0, 728, 90));

  ASSERT_TRUE(strip->rotateToInterfaceOrientation(platform::InterfaceOrientation::Portrait));
  EXPECT_EQ(strip->view()->frame(), Rect(0, 1024 - 20 - 90, 768, 90));
}

TEST_F(BannerStripTest, PhoneStripWithoutStatusBarAndItsOverhangingNetworkBanner) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
  platform::Application::shared().setStatusBarHidden(true);
  makeStrip();
  EXPECT_EQ(strip->view()->frame(), Rect(0, 480 - 90, 320, 90));
  strip->showAds();
  ASSERT_NE(strip->networkBanner(), nullptr);
  // The banner keeps its 728 points on a 320 point screen, so x is -204 and it overhangs equally
  // on both sides. No poll is needed, as the banner exists and is placed before the service
  // answers.
  EXPECT_EQ(strip->networkBanner()->frame(), Rect((320 - 728) / 2.0, 0, 728, 90));
  platform::Application::shared().setStatusBarHidden(false);
}

TEST_F(BannerStripTest, WithoutAnAllocationEveryDrawRequestsANetworkTestBanner) {
  // Low, middle and high draws: without an allocation the network threshold is 100, which each of
  // them stays under.
  makeStrip({0, 37, 99});
  for (int i = 0; i < 100; ++i) strip->showAds();
  EXPECT_FALSE(strip->adsAllocation().has_value());
  auto requests = AdService::shared().requests();
  ASSERT_EQ(requests.size(), 100u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.kind, AdBannerKind::Network);
    // The trailing space is part of the identifier that is compared.
    EXPECT_EQ(r.adUnitID, "c82f05e3a6b91d4 ");
    EXPECT_TRUE(r.testing);
  }
  // The size is already the banner's, though no answer has been polled for.
  EXPECT_EQ(strip->currentAdSize(), (Size{728, 90}));
}

TEST_F(BannerStripTest, DrawsFollowTheStoredAllocation) {
  TestHttpServer server([](const TestHttpRequest&) { return picture(); });
  allocate("30,60,80,100");
  // Network, platform, nothing, house ad.
  makeStrip({10, 45, 70, 95});
  strip->setHouseAdURL(server.url("/house.png"));

  strip->showAds();
  EXPECT_EQ(strip->adsAllocation(), "30,60,80,100");
  EXPECT_EQ(requestsOf(AdBannerKind::Network), 1u);
  strip->showAds();
  EXPECT_NE(strip->adBannerView(), nullptr);
  strip->showAds();
  // A draw of nothing must leave no earlier network banner behind, nor start a fetch.
  EXPECT_EQ(strip->networkBanner(), nullptr);
  EXPECT_FALSE(strip->isFetchingHouseAdPicture());
  EXPECT_TRUE(server.requests().empty());
  strip->showAds();
  // The run loop has not run since the draw, so the fetch must still be under way.
  EXPECT_TRUE(strip->isFetchingHouseAdPicture());
}

TEST_F(BannerStripTest, ReceivedNetworkBannerBouncesAndSettlesInPlace) {
  AdService::shared().setFillsRequests(true);
  makeStrip();
  strip->showAds();
  // A plain pointer to a banner the strip owns; it is usable only as long as the strip keeps this
  // banner.
  auto* banner = strip->networkBanner();
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->superview(), nullptr);  // not shown before it has an ad
  platform::RunLoop::main().poll();
  EXPECT_EQ(banner->superview(), strip->view().get());
  EXPECT_EQ(banner->frame(), Rect((768 - 728) / 2.0, 0, 728, 90));
  // Half a second lets the bounce run out; the frame must be the same resting place as when the
  // banner was added.
  clock.advanceSeconds(0.5);
  EXPECT_EQ(banner->frame(), Rect((768 - 728) / 2.0, 0, 728, 90));
}

TEST_F(BannerStripTest, HouseAdComesFromTheServerOnceAndRedrawsEveryFifteenSecondsUntilDeactivated) {
  TestHttpServer server([](const TestHttpRequest&) { return picture(); });
  // With zero thresholds no draw is below any of them, so even draw 0 falls through to the house
  // ad.
  allocate("0,0,0,0");
  makeStrip();
  strip->setHouseAdURL(server.url("/house.png"));
  strip->showAds();
  ASSERT_TRUE(fetchEnded());
  auto* first = strip->houseAdButton();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->superview(), strip->view().get());
  EXPECT_EQ(first->frame(), Rect((768 - kPictureSize.width) / 2, 0, kPictureSize.width, kPictureSize.height));
  EXPECT_EQ(strip->currentAdSize(), kPictureSize);
  EXPECT_TRUE(strip->isHouseAdTimerRunning());

  // Comparing pointers would not do, since a new button may be given the address of the freed one.
  // A fresh button has tag 0.
  first->setTag(1);  // marks this button: a redraw makes a new one
  clock.advanceSeconds(14.9);
  ASSERT_NE(strip->houseAdButton(), nullptr);
  EXPECT_EQ(strip->houseAdButton()->tag(), 1);
  // Completes the 15 seconds: 14.9 + 0.1.
  clock.advanceSeconds(0.1);
  auto* second = strip->houseAdButton();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->tag(), 0);
  second->setTag(2);
  EXPECT_TRUE(strip->isHouseAdTimerRunning());
  EXPECT_EQ(server.requests().size(), 1u);  // the picture is kept for the process

  strip->deactivateAds();
  EXPECT_TRUE(strip->view()->isHidden());
  EXPECT_FALSE(strip->isHouseAdTimerRunning());
  // Long enough for four redraws, had the timer survived. The tag of 2 shows that none took place.
  clock.advanceSeconds(60);
  ASSERT_NE(strip->houseAdButton(), nullptr);
  EXPECT_EQ(strip->houseAdButton()->tag(), 2);
}

TEST_F(BannerStripTest, AStripDeactivatedWhileTheHouseAdPictureComesStaysStopped) {
  TestHttpServer server([](const TestHttpRequest&) {
    TestHttpResponse slow = picture();
    // The delay keeps the fetch open long enough for deactivateAds() to come before the picture.
    slow.delaySeconds = 0.3;
    return slow;
  });
  allocate("0,0,0,0");
  makeStrip();
  strip->setHouseAdURL(server.url("/house.png"));
  strip->showAds();
  strip->deactivateAds();
  // The picture still arrives and is kept, but a deactivated strip must neither show it nor start
  // the redraw timer.
  ASSERT_TRUE(fetchEnded());
  EXPECT_EQ(strip->houseAdButton(), nullptr);
  EXPECT_FALSE(strip->isHouseAdTimerRunning());
  // Shown again, the strip puts up the picture it kept.
  strip->view()->setHidden(false);
  strip->showAds();
  ASSERT_NE(strip->houseAdButton(), nullptr);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(BannerStripTest, TouchingTheHouseAdPostsHouseAdClickedWithTheStrip) {
  TestHttpServer server([](const TestHttpRequest&) { return picture(); });
  allocate("0,0,0,0");
  makeStrip();
  strip->setHouseAdURL(server.url("/house.png"));
  strip->setHouseAdtargetURL("http://example.test/offer");
  // Stays null if nothing is posted, so the comparison below fails both for a missing notification
  // and for a wrong sender.
  const void* poster = nullptr;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kHouseAdClickedNotification, [&](const platform::Notification& n) { poster = n.object; });
  strip->showAds();
  ASSERT_TRUE(fetchEnded());
  ASSERT_NE(strip->houseAdButton(), nullptr);
  strip->houseAdButton()->sendActionsForControlEvents(platform::ControlEventTouchDown);
  EXPECT_EQ(poster, strip.get());
  EXPECT_EQ(strip->houseAdtargetURL(), "http://example.test/offer");
}

TEST_F(BannerStripTest, FailedNetworkBannerIsFollowedAtOnceByTheHouseAd) {
  TestHttpServer server([](const TestHttpRequest&) { return picture(); });
  allocate("50,50,50,50");
  // A house ad first (the picture is fetched), then a network banner that fails.
  makeStrip({99, 0});
  strip->setHouseAdURL(server.url("/house.png"));
  strip->showAds();
  ASSERT_TRUE(fetchEnded());
  ASSERT_NE(strip->houseAdButton(), nullptr);

  strip->showAds();
  // The house ad leaves as soon as the network banner is drawn, before the service has answered.
  EXPECT_EQ(strip->houseAdButton(), nullptr);
  ASSERT_NE(strip->networkBanner(), nullptr);
  platform::RunLoop::main().poll();  // the ad service answers: no ad
  EXPECT_EQ(strip->networkBanner(), nullptr);
  // No wait for a fetch here: the picture from the first draw is put up within the same poll.
  ASSERT_NE(strip->houseAdButton(), nullptr);
  EXPECT_EQ(strip->houseAdButton()->superview(), strip->view().get());
  EXPECT_TRUE(strip->isHouseAdTimerRunning());
}

TEST_F(BannerStripTest, FailedFirstNetworkBannerFetchesTheHousePicture) {
  TestHttpServer server([](const TestHttpRequest&) { return picture(); });
  makeStrip();
  strip->setHouseAdURL(server.url("/house.png"));
  strip->showAds();
  // The refusal delivered by this poll is what starts the fetch. Polling must come before
  // fetchEnded(), which would otherwise return before anything began.
  platform::RunLoop::main().poll();
  EXPECT_EQ(strip->networkBanner(), nullptr);
  ASSERT_TRUE(fetchEnded());
  ASSERT_NE(strip->houseAdButton(), nullptr);
}

TEST_F(BannerStripTest, FailedPictureFetchLeavesTheStripEmptyAndIsTriedAgainNextTime) {
  struct Case {
    const char* name;
    TestHttpResponse first;
  };
  const Case cases[] = {
      {"not found", {404, {}, "missing"}},
      {"not a picture", {200, {{"Content-Type", "text/html"}}, "<html></html>"}},
      {"connection cut", {.cut = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts per case: the first request gets the failure and the next one the picture.
    int served = 0;
    TestHttpServer server([&](const TestHttpRequest&) { return served++ == 0 ? c.first : picture(); });
    allocate("0,0,0,0");
    makeStrip();
    strip->setHouseAdURL(server.url("/house.png"));
    strip->showAds();
    ASSERT_TRUE(fetchEnded());
    EXPECT_EQ(strip->houseAdButton(), nullptr);
    // Without a running timer nothing retries by itself; the second request comes from the next
    // showAds().
    EXPECT_FALSE(strip->isHouseAdTimerRunning());

    strip->showAds();
    ASSERT_TRUE(fetchEnded());
    EXPECT_NE(strip->houseAdButton(), nullptr);
    EXPECT_EQ(server.requests().size(), 2u);
  }
}

TEST_F(BannerStripTest, StalledPictureServerTimesOutAsAFailedFetch) {
  int served = 0;
  TestHttpServer server(
      [&](const TestHttpRequest&) { return served++ == 0 ? TestHttpResponse{.withhold = true} : picture(); });
  allocate("0,0,0,0");
  makeStrip();
  strip->setHouseAdURL(server.url("/house.png"));
  strip->showAds();  // returns at once: the main run loop keeps running meanwhile
  // The first request must reach the server before the clock jumps. Otherwise the retry could be
  // the one that finds served at 0 and has its answer withheld.
  ASSERT_TRUE(
      platform::RunLoop::main().runUntil([&] { return server.requests().size() == 1; }, testsupport::kPatience));
  EXPECT_TRUE(strip->isFetchingHouseAdPicture());
  // The timeout fires while the clock advances, so the fetch is over without another turn of the
  // run loop.
  clock.advanceSeconds(kHouseAdFetchTimeoutSeconds);
  EXPECT_FALSE(strip->isFetchingHouseAdPicture());
  EXPECT_EQ(strip->houseAdButton(), nullptr);
  EXPECT_FALSE(strip->isHouseAdTimerRunning());

  strip->showAds();
  ASSERT_TRUE(fetchEnded());
  EXPECT_NE(strip->houseAdButton(), nullptr);
}

TEST_F(BannerStripTest, PictureArrivingAfterAnotherBannerTookTheStripIsKeptButNotShown) {
  TestHttpServer server([](const TestHttpRequest&) { return picture(); });
  allocate("50,50,50,50");
  makeStrip({99, 0});
  strip->setHouseAdURL(server.url("/house.png"));
  AdService::shared().setFillsRequests(true);
  strip->showAds();  // house ad: the fetch starts
  strip->showAds();  // a network banner takes the strip meanwhile
  ASSERT_TRUE(fetchEnded());
  platform::RunLoop::main().poll();
  EXPECT_EQ(strip->houseAdButton(), nullptr);
  EXPECT_NE(strip->networkBanner(), nullptr);
  // Asks for the house ad directly, without a draw.
  strip->getHouseAds(strip->houseAdURL());
  EXPECT_NE(strip->houseAdButton(), nullptr);  // at once: the picture was kept
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(BannerStripTest, PlatformBannerWithAnAdFillsTheStripAndIsReusedLater) {
  AdService::shared().setFillsRequests(true);
  // Draw 0 is not below the network threshold of 0 but is below the platform threshold of 100.
  allocate("0,100,100,100");
  makeStrip();
  strip->showAds();
  auto* banner = strip->adBannerView();
  ASSERT_NE(banner, nullptr);
  platform::RunLoop::main().poll();
  EXPECT_TRUE(strip->adBannerViewIsVisible());
  EXPECT_EQ(banner->superview(), strip->view().get());
  // The platform banner spans the strip's width but is only 66 high, and currentAdSize() follows
  // the banner, not the 90 point strip.
  EXPECT_EQ(banner->frame(), Rect(0, 0, 768, 66));
  EXPECT_EQ(strip->currentAdSize(), (Size{768, 66}));

  strip->showAds();
  EXPECT_EQ(strip->adBannerView(), banner);  // made once, shown again
  EXPECT_FALSE(banner->isHidden());
  EXPECT_EQ(banner->superview(), strip->view().get());
  // Showing the banner a second time makes no new request.
  EXPECT_EQ(requestsOf(AdBannerKind::Platform), 1u);
}

TEST_F(BannerStripTest, PlatformBannerWithoutAnAdFallsBackToTheHouseAd) {
  TestHttpServer server([](const TestHttpRequest&) { return picture(); });
  allocate("0,100,100,100");
  makeStrip();
  strip->setHouseAdURL(server.url("/house.png"));
  strip->showAds();
  platform::RunLoop::main().poll();
  EXPECT_FALSE(strip->adBannerViewIsVisible());
  ASSERT_NE(strip->adBannerView(), nullptr);
  // The refused platform banner is hidden rather than destroyed, unlike a refused network banner,
  // which becomes null.
  EXPECT_TRUE(strip->adBannerView()->isHidden());
  ASSERT_TRUE(fetchEnded());
  EXPECT_NE(strip->houseAdButton(), nullptr);
}

TEST_F(BannerStripTest, WithoutThePlatformBannerClassAnIAdDrawShowsNothing) {
  AdService::shared().setPlatformBannerAvailable(false);
  allocate("0,100,100,100");
  makeStrip();
  strip->showAds();
  platform::RunLoop::main().poll();
  // An unavailable banner class is not treated like a refused ad: no house ad steps in.
  EXPECT_EQ(strip->adBannerView(), nullptr);
  EXPECT_TRUE(AdService::shared().requests().empty());
  EXPECT_TRUE(strip->view()->subviews().empty());
}

TEST_F(BannerStripTest, MemoryWarningClearsTheBannersAndDrawsAgainFifteenSecondsLater) {
  AdService::shared().setFillsRequests(true);
  makeStrip();
  platform::Window window;  // on screen, the strip keeps its view through the warning
  window.addSubview(strip->view());
  strip->showAds();
  platform::RunLoop::main().poll();
  ASSERT_NE(strip->networkBanner(), nullptr);
  strip->didReceiveMemoryWarning();
  EXPECT_EQ(strip->networkBanner(), nullptr);
  // The house ad timer also serves here, though the banner it brings back is a network one.
  EXPECT_TRUE(strip->isHouseAdTimerRunning());
  clock.advanceSeconds(kHouseAdRedrawSeconds);
  EXPECT_NE(strip->networkBanner(), nullptr);
  EXPECT_EQ(requestsOf(AdBannerKind::Network), 2u);
}

TEST_F(BannerStripTest, ReferralAddressOpensTheLastAddressThatRedirected) {
  TestHttpServer server([](const TestHttpRequest& r) {
    // The chain is /a to /b to /c. /c answers without redirecting, so it is requested, making
    // three requests, but /b is the address opened.
    if (r.target == "/a") return TestHttpResponse{302, {{"Location", "/b"}}, ""};
    if (r.target == "/b") return TestHttpResponse{301, {{"Location", "/c"}}, ""};
    return TestHttpResponse{200, {}, "landing"};
  });
  makeStrip();
  auto& app = platform::Application::shared();
  // The application is shared with other tests, so only growth beyond this count shows that this
  // referral opened something.
  auto opened = app.openedURLs().size();
  strip->openReferralURL(server.url("/a"));
  ASSERT_TRUE(
      platform::RunLoop::main().runUntil([&] { return app.openedURLs().size() > opened; }, testsupport::kPatience));
  EXPECT_EQ(app.openedURLs().back(), server.url("/b"));
  EXPECT_EQ(server.requests().size(), 3u);
}
