// The data-saving switch on real files in a temporary home: which cache is shared, and what each
// switch empties.
#include "browser/cache/DataSavingCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "tests/browser/cache/CacheTestValues.h"
#include "tests/support/TempHome.h"

namespace {

using platform::URLCache;

using cachetests::request;

// Every file under `folder` with its bytes.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
  // Errors go into ec instead of being thrown, so a folder that does not exist gives an empty map.
  // The map is sorted by path, so two snapshots can be compared directly whatever order the walk
  // took.
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    // A file that cannot be read is still listed, with empty bytes, so its appearance would not go
    // unnoticed.
    auto bytes = platform::readFile(it->path());
    files[it->path().string()] = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }
  return files;
}

// The reply may be kept for two hours, so when a test no longer finds it, the switching or
// clearing removed it and not its age.
void store(URLCache& cache, const std::string& url) {
  cache.storeCachedResponseForRequest(
      platform::CachedURLResponse(platform::HttpResponse{200, url, {{"Cache-Control", "max-age=7200"}}}, "body"),
      request(url));
}

class DataSavingCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::RunLoop::main(); }
  void TearDown() override {
    // The shared cache belongs to the whole process. It is let go here, while the temporary home
    // still exists, so that the next test does not start with this test's cache.
    URLCache::setSharedURLCache(nullptr);
    platform::RunLoop::main().poll();
  }
  testsupport::TempHome home;
};

TEST_F(DataSavingCacheTest, OnTheDataSavingCacheIsSharedInPlaceOfTheEmptiedPlatformCache) {
  // Fetched before the switch, since afterwards sharedURLCache() gives the other cache and this
  // one could not be checked.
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
  // The test keeps its own pointer because the switcher gives the cache up when data saving goes
  // off, and urlCache() is then null.
  auto dataSaving = switcher.urlCache();
  store(*dataSaving, "http://site.test/b.css");
  dataSaving->waitForDiskWork();
  ASSERT_NE(dataSaving->cachedResponseForRequest(request("http://site.test/b.css")), nullptr);
  switcher.use(false);
  EXPECT_EQ(URLCache::sharedURLCache(), platformCache);
  EXPECT_EQ(switcher.urlCache(), nullptr);
  // Emptying also involves work on disk, so the usage is read only after that work is done.
  dataSaving->waitForDiskWork();
  EXPECT_EQ(dataSaving->cachedResponseForRequest(request("http://site.test/b.css")), nullptr);
  EXPECT_EQ(dataSaving->currentDiskUsage(), 0u);
}

TEST_F(DataSavingCacheTest, OffWhenNeverOnLeavesTheSharedCacheAsItIs) {
  auto platformCache = URLCache::sharedURLCache();
  store(*platformCache, "http://site.test/c.css");
  tandor::DataSavingCache switcher;
  // The platform cache is emptied when data saving goes on; going off without having been on must
  // not touch its entry.
  switcher.use(false);
  EXPECT_EQ(URLCache::sharedURLCache(), platformCache);
  EXPECT_NE(platformCache->cachedResponseForRequest(request("http://site.test/c.css")), nullptr);
}

TEST_F(DataSavingCacheTest, ClearingEmptiesWhicheverCacheIsShared) {
  tandor::DataSavingCache switcher;
  // Off comes first, so the first round clears the platform cache and the second the data-saving
  // one.
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    switcher.use(on);
    auto shared = URLCache::sharedURLCache();
    store(*shared, "http://site.test/d.css");
    tandor::DataSavingCache::clearShared();
    EXPECT_EQ(shared->cachedResponseForRequest(request("http://site.test/d.css")), nullptr);
  }
}

// Private browsing, begun with data saving on or data saving switched on during it: the private
// pages' answers answer them, reach no file (not even the bookkeeping), and go when it ends; the
// answers kept before are neither served to private pages nor changed, even by the clearing at
// the quit, and answer again afterwards.
TEST_F(DataSavingCacheTest, PrivatePagesAnswersStayInMemoryAndGoWhenPrivateBrowsingEnds) {
  using Begin = std::function<void(tandor::DataSavingCache&)>;
  struct Case {
    const char* name;
    Begin begin;
    bool earlierKept;  // switching data saving off empties its cache, as it always does
  };
  const Case cases[] = {
      {"private browsing begins while data saving is on", [](auto& switcher) { switcher.setPrivate(true); }, true},
      {"data saving is switched on again during private browsing",
       [](auto& switcher) {
         // Going off empties the cache, "kept.css" included. Private browsing then begins with no
         // data-saving cache in use, so the one that the last call sets up has to be private from
         // the start.
         switcher.use(false);
         switcher.setPrivate(true);
         switcher.use(true);
       },
       false},
  };
  const std::string kept = "http://site.test/kept.css";
  // The stored body is just "body", so the word "secret" can reach a file only through the
  // address, as in the bookkeeping.
  const std::string secret = "http://site.test/private.css?token=secret";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tandor::DataSavingCache switcher;
    switcher.use(true);
    store(*switcher.urlCache(), kept);
    switcher.urlCache()->waitForDiskWork();
    // Taken once the writes are finished, or a late one would look like a change made during
    // private browsing. The check that files exist keeps the later comparison from passing on two
    // empty maps.
    auto before = filesUnder(home.path());
    ASSERT_FALSE(before.empty());

    c.begin(switcher);
    auto privateCache = switcher.urlCache();
    ASSERT_TRUE(privateCache);
    EXPECT_EQ(URLCache::sharedURLCache(), privateCache);
    EXPECT_EQ(privateCache->cachedResponseForRequest(request(kept)), nullptr);
    store(*privateCache, secret);
    EXPECT_NE(privateCache->cachedResponseForRequest(request(secret)), nullptr);
    tandor::DataSavingCache::clearShared();  // the quit during private browsing
    // Stored again after the clearing, so that the cache holds the answer both when the files are
    // read and when private browsing ends.
    store(*privateCache, secret);
    privateCache->waitForDiskWork();
    // With the disk work done and the main loop run, a delayed write would already be in the
    // snapshot.
    platform::RunLoop::main().poll();
    auto during = filesUnder(home.path());
    if (c.earlierKept) {
      EXPECT_EQ(during, before);
    }
    for (const auto& [path, bytes] : during) EXPECT_EQ(bytes.find("secret"), std::string::npos) << path;

    switcher.setPrivate(false);
    ASSERT_TRUE(switcher.urlCache());
    EXPECT_EQ(URLCache::sharedURLCache(), switcher.urlCache());
    EXPECT_EQ(switcher.urlCache()->cachedResponseForRequest(request(secret)), nullptr);
    // The old pointer still reaches the private cache, which shows that it was emptied and not
    // merely taken out of use.
    EXPECT_EQ(privateCache->cachedResponseForRequest(request(secret)), nullptr);
    if (c.earlierKept) {
      EXPECT_NE(switcher.urlCache()->cachedResponseForRequest(request(kept)), nullptr);
    }
    // Puts the platform cache back and empties the data-saving one, so the next case starts
    // without this one's answers.
    switcher.use(false);
  }
}

}  // namespace
