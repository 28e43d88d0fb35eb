#pragma once
// HTTP dates in the three forms that HTTP/1.1 allows, tried in this order, with English names
// and times in GMT:
//   "Sun, 06 Nov 1994 08:49:37 GMT"   (EEE, dd MMM yyyy HH:mm:ss z; RFC 1123)
//   "Sun Nov  6 08:49:37 1994"        (EEE MMM d HH:mm:ss yyyy; the C library's asctime)
//   "Sunday, 06-Nov-94 08:49:37 GMT"  (EEEE, dd-MMM-yy HH:mm:ss z; RFC 850)
// The time zone is "GMT", "UTC" or "UT" (with an optional "+hh:mm" offset), an offset "+hhmm",
// or one of the United States' abbreviations. A two-digit year is the one that falls within the
// 80 years before and the 20 years after `now`.
#include <optional>
#include <string_view>

#include "platform/foundation/Value.h"

namespace tandor {

// nullopt when the text is in none of the forms or names no real date.
std::optional<platform::Date> parseHttpDate(std::string_view text, platform::Date now);

}  // namespace tandor
