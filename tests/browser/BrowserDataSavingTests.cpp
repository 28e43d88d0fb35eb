// Data saving on the real engine: pictures stay out of pages, sub-resources come from the
// data-saving cache while fresh, and switching it off, "Clear Cache" and a memory warning empty
// it and give the engine its own cache back.
#include <filesystem>

#include "BrowserScreenFixture.h"
#include "browser/cache/DataSavingCache.h"
#include "browser/cache/Vortimer.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/URLCache.h"

namespace browsertests {
namespace {

// "/gallery.png.html": a page (whose address holds ".png") with a 24 x 24 picture and a
// stylesheet fresh for two hours.
testsupport::TestHttpServer& gallerySite() {
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    const std::string& path = request.target;
    if (path == "/gallery.png.html") {
      return testsupport::TestHttpResponse{200,
                                           {{"Content-Type", "text/html; charset=utf-8"}},
                                           "<html><head><title>Gallery</title><link rel='stylesheet' href='/style.css'>"
                                           "</head><body><img id='pic' src='/pic.png'></body></html>"};
    }
    if (path == "/style.css") {
      return testsupport::TestHttpResponse{
          200, {{"Content-Type", "text/css"}, {"Cache-Control", "max-age=7200"}}, "body { color: rgb(1, 2, 3); }"};
    }
    if (path == "/pic.png") {
      auto picture = platform::readFile(platform::AppFolders::resourcePath("warning_icon", "png"));  // 24 x 24
      return testsupport::TestHttpResponse{
          200, {{"Content-Type", "image/png"}}, picture ? std::string(picture->begin(), picture->end()) : ""};
    }
    return testsupport::TestHttpResponse{404, {}, "missing"};
  });
  return server;
}

int galleryRequestsFor(const std::string& path) {
  int count = 0;
  for (const auto& request : gallerySite().requests()) count += request.target == path;
  return count;
}

class DataSavingTest : public BrowserScreenTest {
 protected:
  void SetUp() override {
    BrowserScreenTest::SetUp();
    defaults().setString("QuilmHomePage", gallery());
  }
  void TearDown() override {
    BrowserScreenTest::TearDown();
    platform::URLCache::setSharedURLCache(nullptr);
    std::filesystem::remove_all(tandor::Vortimer::defaultCachePath());
  }

  static std::string gallery() { return gallerySite().url("/gallery.png.html"); }

  // Opens the screen with data saving as stored; its active tab shows the gallery.
  tandor::BrowserObject& openGallery(bool dataSaving) {
    defaults().setInteger("QuilmDataSaving", dataSaving ? 0 : 1);
    auto& tab = *open().activeBrowserObject();
    EXPECT_TRUE(waitForGallery(tab));
    return tab;
  }
  // Waits until the gallery (a new document, not the one marked before loading) is complete
  // with its picture decoded.
  bool waitForGallery(tandor::BrowserObject& tab) {
    return runUntil([&] {
      return evaluate(tab,
                      "!window.previousGallery && document.readyState === 'complete' && "
                      "document.getElementById('pic') && document.getElementById('pic').complete ? 'yes' : ''") ==
             "yes";
    });
  }
  bool reloadGallery(tandor::BrowserObject& tab) {
    evaluate(tab, "window.previousGallery = true");
    tab.content()->loadRequest(gallery());
    return waitForGallery(tab);
  }
  static std::string pictureWidth(tandor::BrowserObject& tab) {
    return evaluate(tab, "String(document.getElementById('pic').naturalWidth)");
  }
  static std::string textColour(tandor::BrowserObject& tab) {
    return evaluate(tab, "getComputedStyle(document.body).color");
  }
  bool cacheHasEntries() const {
    return std::filesystem::exists(tandor::Vortimer::defaultCachePath() /
                                   tandor::Vortimer::cacheKeyForURL(gallerySite().url("/style.css")));
  }
  void waitForDiskWork() { browser->urlCache()->waitForDiskWork(); }
};

TEST_F(DataSavingTest, PicturesArriveBlankAndStylesheetsComeFromTheCacheWhileFresh) {
  platform::ManualClock clock;
  int pictures = galleryRequestsFor("/pic.png");
  int styles = galleryRequestsFor("/style.css");
  auto& tab = openGallery(true);
  ASSERT_TRUE(browser->urlCache());
  EXPECT_EQ(platform::URLCache::sharedURLCache(), browser->urlCache());
  EXPECT_EQ(evaluate(tab, "document.title"), "Gallery");  // the page itself is no picture
  EXPECT_EQ(pictureWidth(tab), "1");
  EXPECT_EQ(textColour(tab), "rgb(1, 2, 3)");
  EXPECT_EQ(galleryRequestsFor("/style.css"), styles + 1);
  waitForDiskWork();
  EXPECT_TRUE(cacheHasEntries());

  ASSERT_TRUE(reloadGallery(tab));
  EXPECT_EQ(textColour(tab), "rgb(1, 2, 3)");
  EXPECT_EQ(galleryRequestsFor("/style.css"), styles + 1);

  clock.advanceSeconds(7201);
  ASSERT_TRUE(reloadGallery(tab));
  EXPECT_EQ(textColour(tab), "rgb(1, 2, 3)");
  EXPECT_EQ(galleryRequestsFor("/style.css"), styles + 2);
  EXPECT_EQ(galleryRequestsFor("/pic.png"), pictures);
}

TEST_F(DataSavingTest, SwitchingItOffGivesTheEngineItsCacheBackAndEmptiesTheDataSavingCache) {
  int engineCacheRemovals = platform::URLCache::platformCache()->removals();
  auto& tab = openGallery(true);
  EXPECT_EQ(platform::URLCache::platformCache()->removals(), engineCacheRemovals + 1);  // emptied when set aside
  waitForDiskWork();
  ASSERT_TRUE(cacheHasEntries());

  browser->browserSettingsController()->setDataSaving(1);
  platform::NotificationCenter::defaultCenter().post(tandor::kDataSavingChangedNotification, nullptr, {});
  EXPECT_FALSE(browser->urlCache());
  EXPECT_EQ(platform::URLCache::sharedURLCache(), platform::URLCache::platformCache());
  EXPECT_FALSE(std::filesystem::exists(tandor::Vortimer::defaultCachePath()));

  int pictures = galleryRequestsFor("/pic.png");
  int styles = galleryRequestsFor("/style.css");
  ASSERT_TRUE(reloadGallery(tab));
  EXPECT_EQ(pictureWidth(tab), "24");
  EXPECT_EQ(galleryRequestsFor("/pic.png"), pictures + 1);
  ASSERT_TRUE(reloadGallery(tab));
  // The engine's own cache answers the fresh stylesheet again (it may have kept it all along).
  EXPECT_LE(galleryRequestsFor("/style.css"), styles + 1);
}

TEST_F(DataSavingTest, ClearCacheAndAMemoryWarningEmptyIt) {
  auto& tab = openGallery(true);
  for (auto empty : {+[](tandor::BrowserViewController&) { tandor::DataSavingCache::clearShared(); },
                     +[](tandor::BrowserViewController& screen) { screen.didReceiveMemoryWarning(); }}) {
    waitForDiskWork();
    ASSERT_TRUE(cacheHasEntries());
    empty(*browser);
    // The folder goes off the main thread.
    waitForDiskWork();
    EXPECT_FALSE(std::filesystem::exists(tandor::Vortimer::defaultCachePath()));
    int styles = galleryRequestsFor("/style.css");
    ASSERT_TRUE(reloadGallery(tab));
    EXPECT_EQ(galleryRequestsFor("/style.css"), styles + 1);  // memory was emptied too
  }
}

}  // namespace
}  // namespace browsertests
