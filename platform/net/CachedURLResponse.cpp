/*
 * Codes a cached response into a keyed archive and back. encodeWithCoder nests the response as a
 * dictionary marked with its class name; initWithCoder looks up the same keys, checks the kinds of
 * the values and builds the object only once they fit. Both directions share the key constants, so
 * a changed key no longer matches archives already written.
 */
#include "platform/net/CachedURLResponse.h"

namespace platform {
namespace {
constexpr const char* kBodyKey = "$0";
constexpr const char* kResponseKey = "response";
constexpr const char* kUserInfoKey = "userInfo";
constexpr const char* kStoragePolicyKey = "storagePolicy";

constexpr const char* kResponseClass = "URLResponse";
constexpr const char* kURLKey = "URL";
constexpr const char* kStatusCodeKey = "statusCode";
constexpr const char* kHeadersKey = "headers";

// The response as a coded object; headers as [name, value] pairs, so that order and repeated
// names survive.
Value encodeResponse(const HttpResponse& response) {
  Array headers;
  for (const auto& [name, value] : response.headers) {
    Array pair;
    pair.reserve(2);
    pair.emplace_back(name);
    pair.emplace_back(value);
    headers.emplace_back(std::move(pair));
  }
  return Value(Dictionary{{KeyedArchiver::classKey, Value(kResponseClass)},
                          {kURLKey, Value(response.url)},
                          {kStatusCodeKey, Value(response.statusCode)},
                          {kHeadersKey, Value(std::move(headers))}});
}

std::optional<HttpResponse> decodeResponse(const Value& coded) {
  // The class marker written by encodeResponse must match, so a dictionary of another kind is not
  // taken for a response.
  if (!coded.isDictionary() || coded[KeyedArchiver::classKey].string() != kResponseClass) return std::nullopt;
  HttpResponse response;
  response.url = coded[kURLKey].string();
  response.statusCode = static_cast<long>(coded[kStatusCodeKey].integerValue());
  for (const auto& pair : coded[kHeadersKey].array()) {
    const Array& nameValue = pair.array();
    // The size is checked before the elements are indexed. One bad pair rejects the whole response
    // instead of losing a header silently.
    if (nameValue.size() != 2 || !nameValue[0].isString() || !nameValue[1].isString()) return std::nullopt;
    response.headers.emplace_back(nameValue[0].string(), nameValue[1].string());
  }
  return response;
}
}  // namespace

void CachedURLResponse::encodeWithCoder(KeyedArchiver& coder) const {
  // The body is held as a string but coded as Data, since initWithCoder accepts nothing else for
  // it.
  coder.encodeValue(kBodyKey, Value(Data(data.begin(), data.end())));
  coder.encodeValue(kResponseKey, encodeResponse(response));
  // Without user info the key is left out, which initWithCoder reads as none; an empty dictionary
  // is still written and so stays distinct from none.
  if (userInfo) coder.encodeValue(kUserInfoKey, Value(*userInfo));
  coder.encodeValue(kStoragePolicyKey, Value(static_cast<int>(storagePolicy)));
}

std::shared_ptr<CachedURLResponse> CachedURLResponse::initWithCoder(KeyedUnarchiver& coder) {
  auto response = decodeResponse(coder.decodeValue(kResponseKey));
  const Value& body = coder.decodeValue(kBodyKey);
  const Value& policy = coder.decodeValue(kStoragePolicyKey);
  if (!response || !body.isData() || !policy.isInteger()) return nullptr;
  std::int64_t number = policy.integerValue();
  // Checked at full width before the cast to the enum. NotAllowed is the highest policy, so 0 to 2
  // pass; a policy added after it needs this bound moved.
  if (number < 0 || number > static_cast<int>(URLCacheStoragePolicy::NotAllowed)) return nullptr;
  std::optional<Dictionary> userInfo;
  if (coder.containsValueForKey(kUserInfoKey)) {
    const Value& info = coder.decodeValue(kUserInfoKey);
    // User info may be absent, but if present with the wrong kind it fails the whole decode.
    if (!info.isDictionary()) return nullptr;
    userInfo = info.dictionary();
  }
  const Data& bytes = body.data();
  return std::make_shared<CachedURLResponse>(std::move(*response), std::string(bytes.begin(), bytes.end()),
                                             std::move(userInfo), static_cast<URLCacheStoragePolicy>(number));
}

}  // namespace platform
