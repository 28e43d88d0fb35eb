/*
 * Turns a response's status and headers into the moment its cached copy goes stale, or nullopt
 * when it must not be kept. The first rule that applies decides, so a usable max-age hides
 * Expires, and Expires hides Last-Modified. Spans up to Expires or since Last-Modified are
 * measured against the response's own Date, when it has a readable one, and then laid onto the
 * local time, so a device clock that is off does not distort them.
 */
#include "browser/cache/CacheExpiry.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "browser/cache/HttpDate.h"
#include "platform/foundation/Text.h"

namespace tandor {
namespace {

constexpr long kCacheableStatuses[] = {200, 203, 300, 301, 302, 307, 410};
// A tenth as a single-precision number, widened: how much of a response's age it stays fresh.
constexpr double kLastModifiedFraction = static_cast<double>(0.1f);
constexpr double kDefaultLifetimeSeconds = 3600;

// The integer right after `marker` (blanks skipped, a sign allowed), if digits follow.
std::optional<std::int64_t> integerAfter(std::string_view text, std::string_view marker) {
  auto at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + marker.size());
  std::size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\n' || rest[i] == '\r')) ++i;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
  // Without a digit here, as in "max-age=abc", the answer is nullopt rather than 0, so the caller
  // goes on to Expires instead of refusing to cache.
  if (i >= rest.size() || rest[i] < '0' || rest[i] > '9') return std::nullopt;
  return platform::text::integerValue(rest);
}

platform::Date plus(platform::Date date, double seconds) { return {date.secondsSince1970 + seconds}; }

}  // namespace

std::optional<platform::Date> expirationDate(const platform::HttpHeaders& headers, long statusCode,
                                             platform::Date now) {
  if (std::find(std::begin(kCacheableStatuses), std::end(kCacheableStatuses), statusCode) ==
      std::end(kCacheableStatuses)) {
    return std::nullopt;
  }
  if (platform::findHeader(headers, "Pragma") == "no-cache") return std::nullopt;

  platform::Date reference = now;
  if (auto date = platform::findHeader(headers, "Date")) reference = parseHttpDate(*date, now).value_or(now);

  if (auto cacheControl = platform::findHeader(headers, "Cache-Control")) {
    if (cacheControl->find("no-store") != std::string::npos) return std::nullopt;
    if (auto maxAge = integerAfter(*cacheControl, "max-age=")) {
      if (*maxAge <= 0) return std::nullopt;
      return plus(now, static_cast<double>(*maxAge));
    }
  }
  if (auto expires = platform::findHeader(headers, "Expires")) {
    auto date = parseHttpDate(*expires, now);
    if (!date) return std::nullopt;
    double interval = date->secondsSince1970 - reference.secondsSince1970;
    if (interval <= 0) return std::nullopt;
    // With Date 12:00, Expires 12:10 and a local time of 12:03, the copy stays fresh until 12:13.
    return plus(now, interval);
  }
  // Reached only without a max-age number and without Expires: these two redirects are kept on an
  // explicit lifetime, not on the estimates below.
  if (statusCode == 302 || statusCode == 307) return std::nullopt;
  if (auto lastModified = platform::findHeader(headers, "Last-Modified")) {
    auto date = parseHttpDate(*lastModified, now);
    if (!date) return std::nullopt;
    double age = reference.secondsSince1970 - date->secondsSince1970;
    if (age <= 0) return std::nullopt;
    // A page last changed ten hours before the reference time stays fresh for about one hour.
    return plus(now, age * kLastModifiedFraction);
  }
  return plus(reference, kDefaultLifetimeSeconds);
}

}  // namespace tandor
