#pragma once
// When a response stops being fresh, by its status and headers, as the data-saving cache
// decides it. The reference time is the "Date" header's (`now` when it is missing or cannot be
// parsed).
//   1. A status other than 200, 203, 300, 301, 302, 307 or 410: never cached.
//   2. "Pragma: no-cache": never cached.
//   3. "Cache-Control" holding "no-store": never cached; holding "max-age=" followed by a
//      number (blanks and a sign allowed): 0 or less never cached, else `now` plus that many
//      seconds; without a number the rules go on.
//   4. "Expires": unparseable, or not after the reference time: never cached; else `now` plus
//      the time from the reference to it.
//   5. Without "Expires", 302 and 307 are never cached.
//   6. "Last-Modified": unparseable, or not before the reference time: never cached; else `now`
//      plus a tenth (single-precision) of the time since it.
//   7. Otherwise one hour after the reference time.
#include <optional>

#include "platform/foundation/Value.h"
#include "platform/net/HttpTypes.h"

namespace tandor {

// nullopt when the response must not be cached.
std::optional<platform::Date> expirationDate(const platform::HttpHeaders& headers, long statusCode, platform::Date now);

}  // namespace tandor
