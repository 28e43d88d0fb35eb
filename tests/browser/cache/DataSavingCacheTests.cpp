// The data-saving switch on real files in a temporary home: which cache is shared, and what each
// switch empties.
#include "browser/cache/DataSavingCache.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "tests/support/TempHome.h"
#include "tests/browser/cache/CacheTestValues.h"

namespace {

using platform::URLCache;

using cachetests::request;

void store(URLCache& cache, const std::string& url) {
  cache.storeCachedResponseForRequest(
      platform::CachedURLResponse(platform::HttpResponse{200, url, {{"Cache-Control", "max-age=7200"}}}, "body"),
      request(url));
}

class DataSavingCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::RunLoop::main(); }
  void TearDown() override {
    URLCache::setSharedURLCache(nullptr);
    platform::RunLoop::main().poll();
  }
  testsupport::TempHome home;
};

TEST_F(DataSavingCacheTest, OnTheDataSavingCacheIsSharedInPlaceOfTheEmptiedPlatformCache) {
  auto platformCache = URLCache::sharedURLCache();
  store(*platformCache, "http://site.test/a.css");
  tandor::DataSavingCache switcher;
  switcher.use(true);
  ASSERT_TRUE(switcher.urlCache());
  EXPECT_EQ(URLCache::sharedURLCache(), switcher.urlCache());
  EXPECT_EQ(platformCache->cachedResponseForRequest(request("http://site.test/a.css")), nullptr);
}

TEST_F(DataSavingCacheTest, OffPutsThePlatformCacheBackAndEmptiesTheDataSavingOne) {
  auto platformCache = URLCache::sharedURLCache();
  tandor::DataSavingCache switcher;
  switcher.use(true);
  auto dataSaving = switcher.urlCache();
  store(*dataSaving, "http://site.test/b.css");
  dataSaving->waitForDiskWork();
  ASSERT_NE(dataSaving->cachedResponseForRequest(request("http://site.test/b.css")), nullptr);
  switcher.use(false);
  EXPECT_EQ(URLCache::sharedURLCache(), platformCache);
  EXPECT_EQ(switcher.urlCache(), nullptr);
  dataSaving->waitForDiskWork();
  EXPECT_EQ(dataSaving->cachedResponseForRequest(request("http://site.test/b.css")), nullptr);
  EXPECT_EQ(dataSaving->currentDiskUsage(), 0u);
}

TEST_F(DataSavingCacheTest, OffWhenNeverOnLeavesTheSharedCacheAsItIs) {
  auto platformCache = URLCache::sharedURLCache();
  store(*platformCache, "http://site.test/c.css");
  tandor::DataSavingCache switcher;
  switcher.use(false);
  EXPECT_EQ(URLCache::sharedURLCache(), platformCache);
  EXPECT_NE(platformCache->cachedResponseForRequest(request("http://site.test/c.css")), nullptr);
}

TEST_F(DataSavingCacheTest, ClearingEmptiesWhicheverCacheIsShared) {
  tandor::DataSavingCache switcher;
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    switcher.use(on);
    auto shared = URLCache::sharedURLCache();
    store(*shared, "http://site.test/d.css");
    tandor::DataSavingCache::clearShared();
    EXPECT_EQ(shared->cachedResponseForRequest(request("http://site.test/d.css")), nullptr);
  }
}

}  // namespace
