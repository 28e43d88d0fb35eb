#pragma once
// How long a stored answer may be served without asking the server, as a private cache
// decides it by the rules of HTTP caching:
//   - "no-store" or "private" in "Cache-Control", or "Vary: *": never stored.
//   - "no-cache" in "Cache-Control", or "Pragma: no-cache": stored, but asked about every time.
//   - Otherwise its lifetime is "max-age", else "Expires" minus "Date" (an "Expires" that cannot
//     be read has already passed), else a tenth of the time between "Last-Modified" and "Date"
//     for a status that may be cached without being told; anything else is no lifetime at all.
//   - Its age when received is the larger of the "Age" header and how far the "Date" header lags
//     the time it was received; it grows with the time it is kept.
// A stored answer that is no longer fresh can be asked about when it has a validator: an
// "ETag" (asked with "If-None-Match") or a "Last-Modified" ("If-Modified-Since"). A "304 Not
// Modified" then refreshes it: its headers replace the stored ones of the same name.
#include <optional>

#include "platform/foundation/Value.h"
#include "platform/net/HttpTypes.h"

namespace tandor {

bool mayBeStored(const platform::HttpHeaders& headers);

// Until when an answer received at `received` is fresh; nullopt when it is never fresh (it must
// be asked about before each use).
std::optional<platform::Date> freshUntil(const platform::HttpHeaders& headers, long statusCode,
                                         platform::Date received);

// The conditional headers that ask the server whether a stored answer still holds; empty when
// it has no validator.
platform::HttpHeaders validatorHeaders(const platform::HttpHeaders& stored);

// The stored headers updated by a "304 Not Modified" answer's.
platform::HttpHeaders headersRefreshedBy(const platform::HttpHeaders& stored, const platform::HttpHeaders& notModified);

}  // namespace tandor
