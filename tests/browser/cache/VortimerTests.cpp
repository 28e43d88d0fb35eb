// The data-saving cache on real files in a temporary home, under a manual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "browser/cache/Vortimer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "tests/browser/cache/CacheTestValues.h"
#include "tests/support/TempHome.h"

namespace {

using platform::CachedURLResponse;
using platform::HttpHeaders;
using platform::URLRequest;
using tandor::DiskCacheInfo;
using tandor::Vortimer;

constexpr std::size_t kMemoryCapacity = 64 * 1024;
constexpr std::size_t kDiskCapacity = 1024 * 1024;
// Two hours are beyond the 1800 s up to which an answer stays in memory only, so a response with
// these headers reaches the disk.
const HttpHeaders kLongLived = {{"Cache-Control", "max-age=7200"}};

using cachetests::request;

// The address in the response is the same for each call; entries are told apart by the request
// they are stored under.
CachedURLResponse response(const std::string& body, HttpHeaders headers = kLongLived, long status = 200) {
  return CachedURLResponse(platform::HttpResponse{status, "http://site.test/", std::move(headers)}, body);
}

// Each test gets its own home, clock and folder, and can call make() again to play a restart of
// the browser on the files that the run before left. Time moves when a test advances the clock,
// which makes expiry and maintenance exact to the second.
class VortimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main();
    folder = Vortimer::defaultCachePath();
    cache = make();
  }
  // The cache goes first, so that anything its end leaves on the main run loop is met by the poll
  // while home and clock still exist.
  void TearDown() override {
    cache.reset();
    platform::RunLoop::main().poll();
  }

  // The new cache starts with empty memory on the same folder. In cache = make() it is built
  // before the old one is released.
  std::shared_ptr<Vortimer> make(std::size_t diskCapacity = kDiskCapacity) {
    return std::make_shared<Vortimer>(kMemoryCapacity, diskCapacity, folder);
  }
  // Stores and waits until the disk layer has done what it will with it.
  void store(Vortimer& into, const std::string& url, CachedURLResponse r, URLRequest with = {}) {
    // A default request has no address and is replaced by a plain one for url; a caller that
    // passes its own, say for a cache policy, must fill in its address.
    if (with.url.empty()) with = request(url);
    into.storeCachedResponseForRequest(std::move(r), with);
    into.waitForDiskWork();
  }
  // Not a passive look: a hit on disk is taken into memory and marks the bookkeeping dirty with a
  // new access time.
  std::string bodyOf(Vortimer& from, const std::string& url) {
    auto found = from.cachedResponseForRequest(request(url));
    return found ? found->data : "<miss>";
  }
  bool onDisk(const std::string& url) const { return std::filesystem::exists(folder / Vortimer::cacheKeyForURL(url)); }
  // Reads what was saved, where diskCacheInfo() gives the cache's own copy. A missing or
  // unreadable file gives an empty one, so at() on its maps then throws and fails the test.
  DiskCacheInfo infoFile() const {
    auto bytes = platform::readFile(folder / Vortimer::kCacheInfoFile);
    auto value = bytes ? platform::Value::fromPlist(*bytes) : std::nullopt;
    return value ? DiskCacheInfo::fromValue(*value) : DiskCacheInfo{};
  }
  // Bytes of the entry files in the folder (everything but the bookkeeping).
  std::uint64_t entryBytes() const {
    std::uint64_t total = 0;
    // With an error code a missing folder yields no entries and a total of 0, where the plain
    // constructor would throw.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.path().filename() != Vortimer::kCacheInfoFile) total += entry.file_size();
    }
    return total;
  }
  // One interval on the clock sets off the timed work, and the wait lets the disk layer finish it.
  // Entries age by the same interval.
  void maintenance() {
    clock.advanceSeconds(Vortimer::kMaintenanceSeconds);
    cache->waitForDiskWork();
  }

  testsupport::TempHome home;
  platform::ManualClock clock;
  std::filesystem::path folder;
  std::shared_ptr<Vortimer> cache;
};

TEST_F(VortimerTest, TheHeadersDecideBetweenMemoryOnlyAndDisk) {
  struct Case {
    const char* name;
    HttpHeaders headers;
    long status;
    bool disk;
  };
  // The limit is strict: 1800 s stays in memory, 1801 s goes to disk, and no headers count as 3600
  // s. An ETag sends an answer to disk whatever its lifetime or status, except under no-store.
  const Case cases[] = {
      {"expiring within 1800 s", {{"Cache-Control", "max-age=1800"}}, 200, false},
      {"expiring after 1800 s", {{"Cache-Control", "max-age=1801"}}, 200, true},
      {"no headers: an hour", {}, 200, true},
      {"never cached", {{"Cache-Control", "no-store"}}, 200, false},
      {"Etag whatever the expiry", {{"ETag", "\"v1\""}, {"Cache-Control", "max-age=0"}}, 200, true},
      {"Etag but no-store", {{"ETag", "\"v1\""}, {"Cache-Control", "no-store"}}, 200, false},
      {"Etag whatever the status", {{"Etag", "\"v1\""}}, 500, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string url = "http://site.test/style" + std::to_string(n++) + ".css";
    store(*cache, url, response("body", c.headers, c.status));
    EXPECT_EQ(onDisk(url), c.disk) << c.name;
    EXPECT_EQ(cache->diskCacheInfo().sizes.contains(Vortimer::cacheKeyForURL(url)), c.disk) << c.name;
  }
  // What expires within the interval is still answered from memory.
  EXPECT_EQ(bodyOf(*cache, "http://site.test/style0.css"), "body");
}

TEST_F(VortimerTest, ABodyOfTheDiskCapacityOrMoreStaysOffDisk) {
  cache = make(4096);
  store(*cache, "http://site.test/fits.js", response(std::string(4095, 'x')));
  store(*cache, "http://site.test/full.js", response(std::string(4096, 'x')));
  EXPECT_TRUE(onDisk("http://site.test/fits.js"));
  EXPECT_FALSE(onDisk("http://site.test/full.js"));
}

TEST_F(VortimerTest, ReloadsThatIgnoreCachedDataStoreNothing) {
  for (auto policy : {platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                      platform::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData}) {
    URLRequest r = request("http://site.test/reloaded.css");
    r.cachePolicy = policy;
    // The request is passed along since store() would otherwise make one without the policy. The
    // folder is made by the first write, so its absence shows that nothing at all was written.
    store(*cache, r.url, response("body"), r);
    EXPECT_FALSE(cache->isCached(r.url));
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

TEST_F(VortimerTest, ImagesAreAnsweredBlankExceptThePageItself) {
  auto blank = cache->cachedResponseForRequest(request("http://site.test/logo.PNG?v=2"));
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->data.substr(0, 6), "GIF89a");
  EXPECT_FALSE(blank->isHTTPResponse());
  // One response for every image request, keeping the first one's address.
  auto again = cache->cachedResponseForRequest(request("http://site.test/photo.JPG"));
  EXPECT_EQ(again, blank);
  EXPECT_EQ(again->response.url, "http://site.test/logo.PNG?v=2");

  // The address holds .png but matches the main document once the fragment is dropped, so it is
  // looked up as a page; nothing is stored for it, hence no answer.
  URLRequest page = request("http://site.test/guide.png.html#part");
  page.mainDocumentURL = "http://site.test/guide.png.html";
  EXPECT_FALSE(cache->cachedResponseForRequest(page));
}

TEST_F(VortimerTest, AddressesDifferingAfterTheFragmentShareAnEntry) {
  store(*cache, "http://site.test/a.css#one", response("shared"));
  EXPECT_EQ(bodyOf(*cache, "http://site.test/a.css#two"), "shared");
  EXPECT_TRUE(onDisk("http://site.test/a.css"));
  EXPECT_EQ(cache->diskCacheInfo().sizes.size(), 1u);
}

TEST_F(VortimerTest, AnEntryAnswersOnlyWhileFresh) {
  store(*cache, "http://site.test/a.css", response("old"));
  // One second of the 7200 is left here; at exactly 7200 the entry is stale.
  clock.advanceSeconds(7199);
  EXPECT_EQ(bodyOf(*cache, "http://site.test/a.css"), "old");
  clock.advanceSeconds(1);
  EXPECT_EQ(bodyOf(*cache, "http://site.test/a.css"), "<miss>");
  auto restarted = make();
  EXPECT_EQ(bodyOf(*restarted, "http://site.test/a.css"), "<miss>");  // nor from disk

  store(*cache, "http://site.test/a.css", response("new"));
  EXPECT_EQ(bodyOf(*cache, "http://site.test/a.css"), "new");
}

TEST_F(VortimerTest, OnlyFreshAnswersAreServedAndStaleOnesAreAskedAboutAgain) {
  struct Case {
    const char* name;
    HttpHeaders headers;
    bool served;            // answered at once after storing
    const char* validator;  // the conditional header a stale entry is asked with, if any
  };
  // The disk rule and freshness are separate: without cache headers an answer is written to disk
  // yet not served. Validators do not depend on freshness either, as the Last-Modified case is
  // both served and given its conditional header.
  const Case cases[] = {
      {"no cache headers", {}, false, nullptr},
      {"no cache headers but an ETag", {{"ETag", "\"e\""}}, false, "If-None-Match"},
      {"no-cache with an ETag", {{"Cache-Control", "no-cache"}, {"ETag", "\"e\""}}, false, "If-None-Match"},
      {"Last-Modified gives a short heuristic life",
       {{"Last-Modified", "Thu, 01 Jan 1970 00:00:00 GMT"}},
       true,
       "If-Modified-Since"},
      {"max-age", kLongLived, true, nullptr},
  };
  for (const auto& c : cases) {
    const std::string url = std::string("http://site.test/") + c.name + ".json";
    store(*cache, url, response("answer", c.headers));
    EXPECT_EQ(bodyOf(*cache, url) == "answer", c.served) << c.name;
    // Neither is an answer served from the disk at the next start unless it is fresh.
    auto restarted = make();
    EXPECT_EQ(bodyOf(*restarted, url) == "answer", c.served) << c.name;
    auto asked = restarted->revalidationHeadersForRequest(request(url));
    EXPECT_EQ(c.validator ? platform::findHeader(asked, c.validator).has_value() : asked.empty(), true) << c.name;
  }
}

TEST_F(VortimerTest, NotModifiedRefreshesTheEntryAndItsFreshness) {
  const std::string url = "http://site.test/api.json";
  store(*cache, url, response("kept", {{"Cache-Control", "no-cache"}, {"ETag", "\"v1\""}}));
  EXPECT_EQ(bodyOf(*cache, url), "<miss>");

  // The stored answer says no-cache, so only the headers of this 304 can make it fresh, for 60 s.
  // The caller gets the kept body under its own status 200, since a 304 has no body to show.
  platform::HttpResponse notModified{304, url, {{"Cache-Control", "max-age=60"}, {"ETag", "\"v1\""}}};
  auto confirmed = cache->responseConfirmedForRequest(notModified, request(url));
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(confirmed->data, "kept");
  EXPECT_EQ(confirmed->response.statusCode, 200);
  EXPECT_EQ(bodyOf(*cache, url), "kept");
  clock.advanceSeconds(60);
  EXPECT_EQ(bodyOf(*cache, url), "<miss>");
  EXPECT_FALSE(cache->responseConfirmedForRequest(notModified, request("http://site.test/never.json")));
}

TEST_F(VortimerTest, NoStoreAndPrivateAnswersAreNeverKeptAndDropAnOlderOne) {
  for (const char* directive : {"no-store", "private, max-age=7200"}) {
    const std::string url = std::string("http://site.test/") + directive + ".json";
    store(*cache, url, response("old", {{"Cache-Control", "max-age=7200"}, {"ETag", "\"1\""}}));
    // The old answer must be on disk first, or its absence below would prove nothing.
    ASSERT_TRUE(onDisk(url)) << directive;
    store(*cache, url, response("secret", {{"Cache-Control", directive}, {"ETag", "\"2\""}}));
    EXPECT_EQ(bodyOf(*cache, url), "<miss>") << directive;
    EXPECT_FALSE(onDisk(url)) << directive;
    // With the validators gone too, no later 304 can bring the old body back.
    EXPECT_TRUE(cache->revalidationHeadersForRequest(request(url)).empty()) << directive;
  }
}

TEST_F(VortimerTest, ADiskHitGoesToMemoryAndTheNextMaintenanceSavesItsAccessOnce) {
  const std::string url = "http://site.test/a.css";
  store(*cache, url, response("body"));
  double stored = infoFile().accesses.at(Vortimer::cacheKeyForURL(url));
  cache = make();  // a new run: nothing in memory
  clock.advanceSeconds(100);

  EXPECT_EQ(bodyOf(*cache, url), "body");
  // The qualified call bypasses Vortimer's override and looks in memory alone.
  EXPECT_TRUE(cache->platform::URLCache::cachedResponseForRequest(request(url)));
  EXPECT_TRUE(cache->diskCacheInfoDirty());
  // The hit changes only the cache's own copy; the file keeps the time of storing until
  // maintenance.
  EXPECT_EQ(infoFile().accesses.at(Vortimer::cacheKeyForURL(url)), stored);

  maintenance();
  EXPECT_EQ(infoFile().accesses.at(Vortimer::cacheKeyForURL(url)), stored + 100);
  EXPECT_FALSE(cache->diskCacheInfoDirty());
  // With the file removed, a needless save would show by making it again.
  std::filesystem::remove(folder / Vortimer::kCacheInfoFile);
  maintenance();
  EXPECT_FALSE(std::filesystem::exists(folder / Vortimer::kCacheInfoFile));
}

// Corrupt bookkeeping is set aside and made again from the entry files, so that they stay in
// the size accounting and are evicted as before.
TEST_F(VortimerTest, CorruptBookkeepingIsSetAsideAndMadeAgainFromTheEntries) {
  store(*cache, "http://site.test/a.css", response(std::string(1000, 'a')));
  store(*cache, "http://site.test/b.css", response(std::string(3000, 'b')));
  const auto usage = cache->diskCacheInfo().diskUsage;
  ASSERT_GT(usage, 4000u);
  // The old run ends before its file is overwritten, so it cannot write over the damage.
  cache.reset();
  std::ofstream(folder / Vortimer::kCacheInfoFile, std::ios::trunc) << "torn";

  cache = make();
  EXPECT_EQ(bodyOf(*cache, "http://site.test/a.css"), std::string(1000, 'a'));
  auto info = cache->diskCacheInfo();
  EXPECT_EQ(info.diskUsage, usage);
  EXPECT_EQ(info.sizes.size(), 2u);
  // b.css has not been read since the restart, so its access time can only come from the rebuild.
  EXPECT_TRUE(info.accesses.contains(Vortimer::cacheKeyForURL("http://site.test/b.css")));
  int setAside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    setAside += entry.path().filename().string().starts_with(std::string(Vortimer::kCacheInfoFile) + ".corrupt-");
  }
  EXPECT_EQ(setAside, 1);
}

TEST_F(VortimerTest, AnUnreadableOrMissingEntryIsAMiss) {
  store(*cache, "http://site.test/broken.css", response("body"));
  store(*cache, "http://site.test/gone.css", response("body"));
  {
    std::ofstream garbage(folder / Vortimer::cacheKeyForURL("http://site.test/broken.css"), std::ios::trunc);
    garbage << "not an archive";
  }
  // The bookkeeping still lists this key, so the listing alone must not count as a hit.
  std::filesystem::remove(folder / Vortimer::cacheKeyForURL("http://site.test/gone.css"));
  cache = make();
  EXPECT_EQ(bodyOf(*cache, "http://site.test/broken.css"), "<miss>");
  EXPECT_EQ(bodyOf(*cache, "http://site.test/gone.css"), "<miss>");
}

TEST_F(VortimerTest, StoringAKeyAgainKeepsTheUsageRight) {
  const std::string url = "http://site.test/a.css";
  // Each store must take the old size out before adding the new one; adding alone would count
  // bodies of 2500 bytes where 500 are left.
  store(*cache, url, response(std::string(1000, 'a')));
  store(*cache, url, response(std::string(1000, 'b')));
  store(*cache, url, response(std::string(500, 'c')));
  EXPECT_EQ(cache->currentDiskUsage(), entryBytes());
  EXPECT_EQ(infoFile().diskUsage, entryBytes());
  EXPECT_EQ(infoFile().sizes.at(Vortimer::cacheKeyForURL(url)), entryBytes());
}

TEST_F(VortimerTest, MaintenanceEvictsTheOldestUntilTheExcessIsCovered) {
  const std::string urls[] = {"http://site.test/1.css", "http://site.test/2.css", "http://site.test/3.css"};
  // Three entries stored a second apart, oldest first; the sizes and total as stored.
  auto fill = [&] {
    std::filesystem::remove_all(folder);
    cache = make();
    for (const auto& url : urls) {
      store(*cache, url, response(std::string(300, 'x')));
      // Distinct access times make the order of eviction certain.
      clock.advanceSeconds(1);
    }
    return cache->diskCacheInfo();
  };
  DiskCacheInfo stored = fill();
  std::uint64_t total = stored.diskUsage;
  std::uint64_t oldest = stored.sizes.at(Vortimer::cacheKeyForURL(urls[0]));

  struct Case {
    const char* name;
    std::uint64_t capacity;
    int evicted;
  };
  // If each file took 500 bytes, the capacities would be 1500, 1499 and 999. The excess is then 0,
  // 1 and 501, and evicting 500 at a time covers it with no, one and two entries.
  const Case cases[] = {
      {"usage equal to the capacity", total, 0},
      {"one byte above", total - 1, 1},
      {"just more than the oldest covers", total - oldest - 1, 2},
  };
  for (const auto& c : cases) {
    fill();
    // Filled under the large capacity and reopened under the small one; opening evicts nothing,
    // that waits for maintenance.
    cache = make(c.capacity);
    EXPECT_EQ(cache->currentDiskUsage(), total) << c.name;
    maintenance();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(onDisk(urls[i]), i >= c.evicted) << c.name << " " << i;
    EXPECT_EQ(cache->currentDiskUsage(), entryBytes()) << c.name;
    EXPECT_EQ(infoFile().diskUsage, entryBytes()) << c.name;
  }
}

TEST_F(VortimerTest, RemovingAllWithWritesQueuedLeavesNothingBehind) {
  for (int i = 0; i < 200; ++i) {
    // Called directly and not through store(), which would wait for each write and leave none in
    // the queue.
    cache->storeCachedResponseForRequest(response("body " + std::to_string(i)),
                                         request("http://site.test/" + std::to_string(i) + ".js"));
  }
  cache->removeAllCachedResponses();
  // Nothing kept before answers, even before the disk work has caught up.
  EXPECT_EQ(bodyOf(*cache, "http://site.test/7.js"), "<miss>");
  EXPECT_EQ(cache->currentDiskUsage(), 0u);
  cache->waitForDiskWork();
  // A queued write carried out after the removal would have made the folder again.
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(cache->currentDiskUsage(), 0u);
  EXPECT_TRUE(cache->diskCacheInfo().sizes.empty());
  EXPECT_EQ(bodyOf(*cache, "http://site.test/7.js"), "<miss>");

  // The next write makes the folder again and counts from 0.
  store(*cache, "http://site.test/next.js", response("next"));
  EXPECT_EQ(infoFile().diskUsage, entryBytes());
  EXPECT_EQ(infoFile().sizes.size(), 1u);
  maintenance();  // nothing left over to evict or save
  EXPECT_TRUE(onDisk("http://site.test/next.js"));
}

}  // namespace
