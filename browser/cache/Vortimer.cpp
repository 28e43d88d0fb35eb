/*
 * Looks up, stores and removes responses in two layers, the base's memory and the entry files,
 * under the address without its fragment. Storing stamps the freshness date into the user info,
 * and isFresh reads it back at lookup. storedResponse finds entries whether fresh or not; the
 * ordinary lookup filters its result, while the revalidation calls use stale entries too. Entry
 * files are read on the caller's thread, but writes and removals are queued on ioQueue_, whose
 * order keeps a later removal behind an earlier write.
 */
#include "browser/cache/Vortimer.h"

#include <openssl/evp.h>

#include "browser/cache/CacheExpiry.h"
#include "browser/cache/HttpDate.h"
#include "browser/cache/HttpFreshness.h"
#include "common/CommonUtils.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

namespace tandor {
namespace {

platform::Date wallNow() { return platform::Date{platform::Clock::wallSeconds()}; }

std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

// An entry without the date counts as stale, which is how a nullopt from freshUntil is kept. An
// entry whose date equals `now` is stale too.
bool isFresh(const platform::CachedURLResponse& response, platform::Date now) {
  if (!response.userInfo) return false;
  auto until = response.userInfo->find(Vortimer::kFreshUntilKey);
  return until != response.userInfo->end() && until->second.isDate() &&
         until->second.date().secondsSince1970 > now.secondsSince1970;
}

// The page's own document: it is never answered with the blank image, whatever its address.
bool isMainDocument(const platform::URLRequest& canonical) {
  // canonical.url has already lost its fragment, so the page's address must lose its own before
  // the two can match. A request that names no page is not treated as one.
  return !canonical.mainDocumentURL.empty() && withoutFragment(canonical.mainDocumentURL) == canonical.url;
}

}  // namespace

std::filesystem::path Vortimer::defaultCachePath() { return platform::AppFolders::caches() / kFolderName; }

// Applying this twice changes nothing, so methods here can pass an already canonical request on to
// one another.
platform::URLRequest Vortimer::canonicalRequestForRequest(const platform::URLRequest& request) {
  if (request.url.find('#') == std::string::npos) return request;
  platform::URLRequest canonical = request;
  canonical.url = withoutFragment(request.url);
  return canonical;
}

std::string Vortimer::cacheKeyForURL(std::string_view url) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(url.data(), url.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  std::string key;
  // Two digits per byte, padded: the byte 10 becomes "0a", so the 16 bytes of an MD5 make 32
  // characters. If the digest fails, the key is empty.
  for (unsigned int i = 0; i < length; ++i) key += platform::text::format("%02x", digest[i]);
  return key;
}

std::optional<platform::Date> Vortimer::dateFromHttpDateString(std::string_view text) {
  return parseHttpDate(text, wallNow());
}

Vortimer::Vortimer(std::size_t memoryCapacity, std::size_t diskCapacity, std::filesystem::path diskPath)
    : URLCache(memoryCapacity, 0, {}), diskCachePath_(std::move(diskPath)), diskCacheSize_(diskCapacity) {}

Vortimer::~Vortimer() {
  // exchange takes the operation out in one step, so no other thread can take the same one. The
  // flag stops a job that has not begun; one already running carries on.
  if (auto pending = periodicMaintenanceOperation_.exchange(nullptr)) pending->cancelled = true;
}

std::shared_ptr<const platform::CachedURLResponse> Vortimer::cachedResponseForRequest(
    const platform::URLRequest& request) {
  platform::URLRequest canonical = canonicalRequestForRequest(request);
  // Tested before either layer is searched, so an image address gets the blank image even if a
  // real answer for it is stored.
  if (!isMainDocument(canonical) && CommonUtils::isImageExtension(canonical.url)) {
    return whitespaceCacheResponse(canonical.url);
  }
  platform::Date now = wallNow();
  auto stored = storedResponse(canonical, now);
  // A stale entry gives nullptr here but stays in memory, where revalidationHeadersForRequest can
  // find its validator.
  return stored && isFresh(*stored, now) ? stored : nullptr;
}

std::shared_ptr<const platform::CachedURLResponse> Vortimer::storedResponse(const platform::URLRequest& canonical,
                                                                            platform::Date now) {
  // The base's method is named explicitly: the override would call back into this one without end.
  // A hit here leaves the last access of the disk entry as it was.
  if (auto inMemory = URLCache::cachedResponseForRequest(canonical)) return inMemory;
  std::string key = cacheKeyForURL(canonical.url);
  loadDiskCacheInfo();
  std::lock_guard lock(infoMutex_);
  auto access = info_.accesses.find(key);
  // The bookkeeping decides and not the folder: a file it does not list is a miss. That is what
  // hides old files between an emptying and the deletion of the folder.
  if (access == info_.accesses.end()) return nullptr;
  auto stored = readEntry(key);
  if (!stored) return nullptr;
  // Set after the file has been read, so a failed read does not make the entry look recently used.
  // The flag marks the bookkeeping as needing to be saved.
  access->second = now.secondsSince1970;
  diskCacheInfoDirty_ = true;
  storeInMemory(canonical.url, stored);
  return stored;
}

platform::HttpHeaders Vortimer::revalidationHeadersForRequest(const platform::URLRequest& request) {
  platform::URLRequest canonical = canonicalRequestForRequest(request);
  // Without conditional headers the server sends a full answer, which is what a request that
  // bypasses the cache needs.
  if (canonical.ignoresLocalCache()) return {};
  auto stored = storedResponse(canonical, wallNow());
  return stored && stored->isHTTPResponse() ? validatorHeaders(stored->response.headers) : platform::HttpHeaders{};
}

std::shared_ptr<const platform::CachedURLResponse> Vortimer::responseConfirmedForRequest(
    const platform::HttpResponse& notModified, const platform::URLRequest& request) {
  platform::URLRequest canonical = canonicalRequestForRequest(request);
  auto stored = storedResponse(canonical, wallNow());
  if (!stored || !stored->isHTTPResponse()) return nullptr;
  // The stored object is const and shared with other holders, so the headers are changed in a
  // copy. Body and status remain those of the stored answer, not of the 304.
  platform::CachedURLResponse refreshed = *stored;
  refreshed.response.headers = headersRefreshedBy(stored->response.headers, notModified.headers);
  // Passed as a copy because `refreshed` is still needed below: if the 304 brought "no-store",
  // this call removes the entry, and the copy answers this one request.
  storeCachedResponseForRequest(refreshed, canonical);
  // Stored again with its new freshness, unless the new headers forbid keeping it.
  if (auto kept = URLCache::cachedResponseForRequest(canonical)) return kept;
  return std::make_shared<const platform::CachedURLResponse>(std::move(refreshed));
}

void Vortimer::storeCachedResponseForRequest(platform::CachedURLResponse response,
                                             const platform::URLRequest& request) {
  platform::URLRequest canonical = canonicalRequestForRequest(request);
  if (canonical.ignoresLocalCache()) return;
  if (response.isHTTPResponse() && !mayBeStored(response.response.headers)) {
    // Not to be kept: neither is an older answer for the same address.
    URLCache::removeCachedResponseForRequest(canonical);
    // Queued, so that it runs after a write of the same address that is already waiting.
    ioQueue_.async([this, key = cacheKeyForURL(canonical.url)] {
      removeCachedResponseForCachedKeys({key});
      diskCacheInfoDirty_ = true;
    });
    return;
  }
  platform::Date now = wallNow();
  if (!response.userInfo) response.userInfo.emplace();
  // The response may carry the date of an earlier storing, as a refreshed one does. Without the
  // erase that date would survive when freshUntil gives none.
  response.userInfo->erase(kFreshUntilKey);
  if (auto until = freshUntil(response.response.headers, response.response.statusCode, now)) {
    (*response.userInfo)[kFreshUntilKey] = platform::Value(*until);
  }
  auto shared = std::make_shared<const platform::CachedURLResponse>(std::move(response));
  // Kept in memory even when it is not fresh, so that it can still be asked about. The user info
  // must be complete by now, as the shared object is const.
  storeInMemory(canonical.url, shared);

  if (!mayStoreOnDisk(*shared)) return;
  // An entry with an "Etag" can be confirmed later, so it goes to disk whatever its expiry. Others
  // must outlast minCacheInterval_: with 1800 s, an answer that expires in 3600 s is written,
  // while one that expires in 1800 s leaves 0 and is not.
  if (!shared->response.header("Etag")) {
    auto expiry = expirationDate(shared->response.headers, shared->response.statusCode, now);
    if (!expiry || expiry->secondsSince1970 - now.secondsSince1970 - minCacheInterval_ <= 0) return;
  }
  // clearings_ is read now and not when the job runs: a write queued at count 3 still carries 3
  // after an emptying has raised it to 4, which shows that it is outdated.
  ioQueue_.async([this, shared, canonical, clearing = clearings_.load()] { storeToDisk(shared, canonical, clearing); });
}

bool Vortimer::mayStoreOnDisk(const platform::CachedURLResponse& response) const {
  using Policy = platform::URLCacheStoragePolicy;
  // ignoreMemoryOnlyStoragePolicy_ starts as true, so memory-only answers reach the disk too
  // unless it is switched off. A body as large as the whole capacity is refused.
  bool allowed = response.storagePolicy == Policy::Allowed ||
                 (response.storagePolicy == Policy::AllowedInMemoryOnly && ignoreMemoryOnlyStoragePolicy_);
  return allowed && hasDiskLayer() && response.isHTTPResponse() && response.data.size() < diskCacheSize_;
}

void Vortimer::removeCachedResponseForRequest(const platform::URLRequest& request) {
  platform::URLRequest canonical = canonicalRequestForRequest(request);
  URLCache::removeCachedResponseForRequest(canonical);
  // After the writes already queued, so that none of them brings the entry back.
  ioQueue_.async([this, key = cacheKeyForURL(canonical.url)] {
    removeCachedResponseForCachedKeys({key});
    saveCacheInfo();
  });
  // Blocks the caller until the queue has drained, so the removal has run when this returns.
  ioQueue_.waitUntilIdle();
}

void Vortimer::removeAllCachedResponses() {
  if (auto pending = periodicMaintenanceOperation_.exchange(nullptr)) pending->cancelled = true;
  // Raised before anything is emptied, so that writes queued earlier are outdated from here on. A
  // write queued later than the deletion below runs after it, because the queue is serial.
  ++clearings_;
  URLCache::removeAllCachedResponses();
  // Until the folder is gone, the bookkeeping is empty (loaded, so that the old file is not read
  // again): no entry kept before answers.
  emptyBookkeeping(true);
  periodicMaintenanceTimer_.stop();
  ioQueue_.async([this] { removeDiskLayer(); });
}

std::size_t Vortimer::currentDiskUsage() {
  // Until the bookkeeping has been loaded, the total would still be its initial 0.
  loadDiskCacheInfo();
  return static_cast<std::size_t>(diskCacheUsage_.load());
}

bool Vortimer::isCached(std::string_view url) {
  platform::URLRequest request;
  request.url = std::string(url);
  if (isInMemory(canonicalRequestForRequest(request).url)) return true;
  if (!hasDiskLayer()) return false;
  std::error_code ec;
  // Asks the file system and not the bookkeeping, so nothing has to be loaded, and a stale entry
  // counts as well. With the error code, a failed check gives false instead of throwing.
  return std::filesystem::exists(diskCachePath_ / cacheKeyForURL(url), ec);
}

DiskCacheInfo Vortimer::diskCacheInfo() {
  loadDiskCacheInfo();
  // The copy to return is made while the lock is held, so the caller gets one consistent state.
  std::lock_guard lock(infoMutex_);
  return info_;
}

std::shared_ptr<const platform::CachedURLResponse> Vortimer::whitespaceCacheResponse(const std::string& url) {
  // Built on the first image request and shared from then on. If the resource is missing, the
  // warning is logged once and images are answered with an empty body.
  std::call_once(whitespaceOnce_, [&] {
    auto image = platform::readFile(platform::AppFolders::resourcePath(kWhitespaceResource, kWhitespaceType));
    if (!image) platform::logWarning("data-saving cache: the blank image is missing from the resources");
    std::string bytes = image ? std::string(image->begin(), image->end()) : std::string();
    // A plain URL response of the first image request's address: no status, no MIME type.
    platform::HttpResponse response;
    response.url = url;
    response.headers = {{"Content-Length", std::to_string(bytes.size())}};
    whitespaceCacheResponse_ =
        std::make_shared<const platform::CachedURLResponse>(std::move(response), std::move(bytes));
  });
  return whitespaceCacheResponse_;
}

std::shared_ptr<Vortimer::QueuedOperation> Vortimer::queueOperation(std::function<void()> work) {
  auto operation = std::make_shared<QueuedOperation>();
  ioQueue_.async([operation, work = std::move(work)] {
    // The flag is read when the job's turn comes, so cancelling works up to that moment. Caller
    // and job share ownership of the operation, and either may let go first.
    if (!operation->cancelled) work();
  });
  return operation;
}

}  // namespace tandor
