/*
 * Decides from an answer's headers whether it may be kept, until when it is fresh, how to ask
 * about it again and what a "304 Not Modified" changes in it. The functions hold no state: headers
 * go in, and a verdict, a date or new headers come out. directives() merges the "Cache-Control"
 * headers into one map, on which mayBeStored and freshUntil both rest. Unreadable values lead
 * towards asking the server again, not towards a longer life.
 */
#include "browser/cache/HttpFreshness.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "browser/cache/HttpDate.h"
#include "platform/foundation/Text.h"

namespace tandor {
namespace {

constexpr long kHeuristicStatuses[] = {200, 203, 204, 206, 300, 301, 308, 404, 405, 410, 414, 501};
constexpr double kHeuristicFraction = 0.1;
// Headers that describe the stored body: a 304 leaves them as they are.
constexpr const char* kBodyHeaders[] = {"content-length", "content-encoding", "content-type", "content-range",
                                        "transfer-encoding"};

// The "Cache-Control" directives, by lower-case name, with their values unquoted.
std::map<std::string, std::string> directives(const platform::HttpHeaders& headers) {
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : headers) {
    if (platform::text::toLower(name) != "cache-control") continue;
    for (const auto& part : platform::text::split(value, ",")) {
      std::string item = platform::text::trimWhitespaceAndNewlines(part);
      if (item.empty()) continue;
      // Without a "=", find gives npos and substr(0, npos) takes the whole item, so "no-store"
      // becomes a key with an empty argument.
      auto equals = item.find('=');
      std::string key = platform::text::toLower(platform::text::trimWhitespaceAndNewlines(item.substr(0, equals)));
      std::string argument =
          equals == std::string::npos ? "" : platform::text::trimWhitespaceAndNewlines(item.substr(equals + 1));
      if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"') {
        argument = argument.substr(1, argument.size() - 2);
      }
      // emplace keeps the first of repeated directives: "max-age=60, max-age=0" counts as 60.
      out.emplace(key, argument);
    }
  }
  return out;
}

// A non-negative number of seconds; nullopt when the text is not one.
std::optional<double> seconds(const std::string& text) {
  // Digits only, so "-5", "1.5" and "" give nullopt. This check and the length limit below also
  // keep std::stod from throwing.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Beyond what fits, the largest count (2^31 s) stands for "for ever".
  return text.size() > 10 ? 2147483648.0 : std::min(std::stod(text), 2147483648.0);
}

bool isNoCachePragma(const platform::HttpHeaders& headers) {
  auto pragma = platform::findHeader(headers, "Pragma");
  return pragma && platform::text::toLower(*pragma).find("no-cache") != std::string::npos;
}

std::optional<platform::Date> dateHeader(const platform::HttpHeaders& headers, const char* name, platform::Date now) {
  auto text = platform::findHeader(headers, name);
  return text ? parseHttpDate(*text, now) : std::nullopt;
}

}  // namespace

bool mayBeStored(const platform::HttpHeaders& headers) {
  auto cacheControl = directives(headers);
  // The presence of the name decides, whatever its argument: private="x-id" forbids storing just
  // as a bare "private" does.
  if (cacheControl.count("no-store") || cacheControl.count("private")) return false;
  auto vary = platform::findHeader(headers, "Vary");
  return !vary || platform::text::trimWhitespaceAndNewlines(*vary) != "*";
}

std::optional<platform::Date> freshUntil(const platform::HttpHeaders& headers, long statusCode,
                                         platform::Date received) {
  auto cacheControl = directives(headers);
  if (cacheControl.count("no-cache") || isNoCachePragma(headers)) return std::nullopt;
  // Without a readable "Date" the answer counts as made when it was received, which makes its
  // apparent age 0.
  platform::Date date = dateHeader(headers, "Date", received).value_or(received);

  std::optional<double> lifetime;
  // The first source present decides, even when it cannot be read: a broken "max-age" gives 0 and
  // does not fall back on "Expires", and a broken "Expires" does not fall back on the estimate.
  if (auto maxAge = cacheControl.find("max-age"); maxAge != cacheControl.end()) {
    lifetime = seconds(maxAge->second).value_or(0);
  } else if (auto expires = platform::findHeader(headers, "Expires")) {
    auto at = parseHttpDate(*expires, received);
    // Both dates come from the server where it sent them, so a local clock that is off does not
    // distort the lifetime. The result may be negative; the comparison with the age below then
    // rejects it.
    lifetime = at ? at->secondsSince1970 - date.secondsSince1970 : 0;
  } else if (std::find(std::begin(kHeuristicStatuses), std::end(kHeuristicStatuses), statusCode) !=
             std::end(kHeuristicStatuses)) {
    if (auto lastModified = dateHeader(headers, "Last-Modified", received)) {
      // Last changed 10 days before "Date" gives a lifetime of 1 day. A "Last-Modified" later than
      // "Date" gives 0, which is not fresh.
      lifetime = std::max(0.0, date.secondsSince1970 - lastModified->secondsSince1970) * kHeuristicFraction;
    }
  }
  if (!lifetime) return std::nullopt;

  double apparentAge = std::max(0.0, received.secondsSince1970 - date.secondsSince1970);
  double ageHeader = 0;
  if (auto age = platform::findHeader(headers, "Age")) ageHeader = seconds(*age).value_or(0);
  // With "max-age=600", a "Date" 20 s back and "Age: 90", the age is 90 and the answer stays fresh
  // for 510 s after `received`. A lifetime equal to the age is already used up.
  double ageWhenReceived = std::max(apparentAge, ageHeader);
  if (*lifetime <= ageWhenReceived) return std::nullopt;
  return platform::Date{received.secondsSince1970 + *lifetime - ageWhenReceived};
}

platform::HttpHeaders validatorHeaders(const platform::HttpHeaders& stored) {
  platform::HttpHeaders out;
  // Both validators are sent when both are stored, with their text unchanged, so that the server
  // can compare it with what it sent.
  if (auto etag = platform::findHeader(stored, "ETag")) out.emplace_back("If-None-Match", *etag);
  if (auto lastModified = platform::findHeader(stored, "Last-Modified")) {
    out.emplace_back("If-Modified-Since", *lastModified);
  }
  return out;
}

platform::HttpHeaders headersRefreshedBy(const platform::HttpHeaders& stored,
                                         const platform::HttpHeaders& notModified) {
  auto isBodyHeader = [](const std::string& lower) {
    return std::find(std::begin(kBodyHeaders), std::end(kBodyHeaders), lower) != std::end(kBodyHeaders);
  };
  platform::HttpHeaders refreshed;
  // Names are gathered before anything is copied, so that a header repeated in the 304 drops the
  // stored ones of that name once and then has its own repeats appended together. A stored
  // "Content-Length: 5120" survives a 304 with "Content-Length: 0", since the kept body still has
  // its old size.
  std::vector<std::string> replaced;
  for (const auto& [name, value] : notModified) {
    std::string lower = platform::text::toLower(name);
    if (!isBodyHeader(lower)) replaced.push_back(lower);
  }
  for (const auto& header : stored) {
    std::string lower = platform::text::toLower(header.first);
    if (std::find(replaced.begin(), replaced.end(), lower) == replaced.end()) refreshed.push_back(header);
  }
  for (const auto& header : notModified) {
    if (!isBodyHeader(platform::text::toLower(header.first))) refreshed.push_back(header);
  }
  return refreshed;
}

}  // namespace tandor
