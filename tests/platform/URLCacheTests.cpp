// The shared URL cache: installing another in the platform's place, the base's memory layer and
// the cached response's archive coding.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/KeyedArchive.h"
#include "platform/net/URLCache.h"

namespace {

using platform::CachedURLResponse;
using platform::URLCache;
using platform::URLRequest;

URLRequest request(const std::string& url) {
  URLRequest r;
  r.url = url;
  return r;
}

CachedURLResponse response(std::size_t bodyBytes,
                           platform::URLCacheStoragePolicy policy = platform::URLCacheStoragePolicy::Allowed) {
  return CachedURLResponse(platform::HttpResponse{200, "http://a.test/", {}}, std::string(bodyBytes, 'x'), std::nullopt,
                           policy);
}

TEST(URLCacheTest, AnotherCacheStandsInForThePlatformsUntilPutBack) {
  int changes = 0;
  URLCache::setSharedCacheChangeHandler([&] { ++changes; });
  EXPECT_EQ(URLCache::sharedURLCache(), URLCache::platformCache());
  EXPECT_EQ(URLCache::installedURLCache(), nullptr);

  auto other = std::make_shared<URLCache>(100, 0, std::filesystem::path());
  URLCache::setSharedURLCache(other);
  EXPECT_EQ(URLCache::sharedURLCache(), other);
  EXPECT_EQ(URLCache::installedURLCache(), other);
  URLCache::setSharedURLCache(nullptr);
  EXPECT_EQ(URLCache::sharedURLCache(), URLCache::platformCache());
  EXPECT_EQ(URLCache::installedURLCache(), nullptr);
  EXPECT_EQ(changes, 2);
  URLCache::setSharedCacheChangeHandler(nullptr);
}

TEST(URLCacheTest, MemoryKeepsTheMostRecentlyUsedWithinItsCapacity) {
  URLCache cache(100, 0, {});
  cache.storeCachedResponseForRequest(response(40), request("http://a.test/1"));
  cache.storeCachedResponseForRequest(response(40), request("http://a.test/2"));
  ASSERT_TRUE(cache.cachedResponseForRequest(request("http://a.test/1")));  // now the most recent
  cache.storeCachedResponseForRequest(response(40), request("http://a.test/3"));
  EXPECT_TRUE(cache.cachedResponseForRequest(request("http://a.test/1")));
  EXPECT_FALSE(cache.cachedResponseForRequest(request("http://a.test/2")));
  EXPECT_TRUE(cache.cachedResponseForRequest(request("http://a.test/3")));
  EXPECT_EQ(cache.currentMemoryUsage(), 80u);

  // Stored again: the new size replaces the old one.
  cache.storeCachedResponseForRequest(response(10), request("http://a.test/3"));
  EXPECT_EQ(cache.currentMemoryUsage(), 50u);
  // Too large for the whole capacity: not kept, and the older response for it is gone too.
  cache.storeCachedResponseForRequest(response(101), request("http://a.test/1"));
  EXPECT_FALSE(cache.cachedResponseForRequest(request("http://a.test/1")));
  EXPECT_EQ(cache.currentMemoryUsage(), 10u);
  // Not allowed by its storage policy: not kept.
  cache.storeCachedResponseForRequest(response(5, platform::URLCacheStoragePolicy::NotAllowed),
                                      request("http://a.test/4"));
  EXPECT_FALSE(cache.cachedResponseForRequest(request("http://a.test/4")));

  int removals = cache.removals();
  cache.removeAllCachedResponses();
  EXPECT_FALSE(cache.cachedResponseForRequest(request("http://a.test/3")));
  EXPECT_EQ(cache.currentMemoryUsage(), 0u);
  EXPECT_EQ(cache.removals(), removals + 1);
}

TEST(CachedURLResponseTest, ArchivesAndRestoresEveryPart) {
  CachedURLResponse original(platform::HttpResponse{203, "http://a.test/x", {{"A", "1"}, {"a", "2"}}},
                             std::string("\0\xff body", 7),
                             platform::Dictionary{{"k", platform::Value(platform::Date{1781000000.5})}},
                             platform::URLCacheStoragePolicy::AllowedInMemoryOnly);
  platform::Value coded = platform::KeyedArchiver::archive(original);
  auto restored = platform::KeyedUnarchiver::decode<CachedURLResponse>(*platform::Value::fromPlist(coded.toPlist()));
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->response.statusCode, 203);
  EXPECT_EQ(restored->response.url, "http://a.test/x");
  EXPECT_EQ(restored->response.headers, original.response.headers);
  EXPECT_EQ(restored->data, original.data);
  EXPECT_EQ(restored->userInfo, original.userInfo);
  EXPECT_EQ(restored->storagePolicy, platform::URLCacheStoragePolicy::AllowedInMemoryOnly);

  CachedURLResponse plain(platform::HttpResponse{}, "");
  auto restoredPlain = platform::KeyedUnarchiver::decode<CachedURLResponse>(platform::KeyedArchiver::archive(plain));
  ASSERT_TRUE(restoredPlain);
  EXPECT_FALSE(restoredPlain->userInfo);
  EXPECT_FALSE(restoredPlain->isHTTPResponse());
}

TEST(CachedURLResponseTest, DamagedArchivesDecodeToNothing) {
  platform::Value good = platform::KeyedArchiver::archive(CachedURLResponse(platform::HttpResponse{200, "u", {}}, "b"));
  auto damaged = [&](const std::string& key, platform::Value value) {
    platform::Dictionary fields = good.dictionary();
    if (value.isNull())
      fields.erase(key);
    else
      fields[key] = std::move(value);
    return platform::KeyedUnarchiver::decode<CachedURLResponse>(platform::Value(std::move(fields)));
  };
  EXPECT_FALSE(damaged("response", platform::Value()));
  EXPECT_FALSE(damaged("response", platform::Value("text")));
  EXPECT_FALSE(damaged("$0", platform::Value()));
  EXPECT_FALSE(damaged("storagePolicy", platform::Value(3)));
  EXPECT_FALSE(damaged("userInfo", platform::Value(platform::Array{})));
  EXPECT_TRUE(damaged("userInfo", platform::Value()));
}

}  // namespace
