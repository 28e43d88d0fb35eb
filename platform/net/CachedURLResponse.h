#pragma once
// A response kept by a URL cache: the response, its body, the cache's own user info and the
// storage policy. It codes itself into keyed archives, so that a cache can keep it in a file.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/KeyedArchive.h"
#include "platform/net/HttpTypes.h"

namespace platform {

// Where a response may be kept, numbered as the platform numbers them.
enum class URLCacheStoragePolicy : std::int32_t { Allowed = 0, AllowedInMemoryOnly = 1, NotAllowed = 2 };

struct CachedURLResponse : Archivable {
  static constexpr const char* archiveClassName = "CachedURLResponse";

  // An HTTP response, or a plain URL response (a resource of the application's own) with no
  // status code.
  HttpResponse response;
  std::string data;
  std::optional<Dictionary> userInfo;
  URLCacheStoragePolicy storagePolicy = URLCacheStoragePolicy::Allowed;

  CachedURLResponse() = default;
  CachedURLResponse(HttpResponse response, std::string data, std::optional<Dictionary> userInfo = std::nullopt,
                    URLCacheStoragePolicy storagePolicy = URLCacheStoragePolicy::Allowed)
      : response(std::move(response)),
        data(std::move(data)),
        userInfo(std::move(userInfo)),
        storagePolicy(storagePolicy) {}

  bool isHTTPResponse() const { return response.statusCode != 0; }

  std::string archiveClass() const override { return archiveClassName; }
  // The body first (under the archive's first generated key, as an object coded without a key
  // of its own), then "response", "userInfo" (when there is one) and "storagePolicy".
  void encodeWithCoder(KeyedArchiver& coder) const override;
  // nullptr when the response or the body is missing or the storage policy is unknown.
  static std::shared_ptr<CachedURLResponse> initWithCoder(KeyedUnarchiver& coder);
};

}  // namespace platform
