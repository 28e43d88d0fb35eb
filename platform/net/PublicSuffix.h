#pragma once
// The public suffix list (libpsl): domains under which anyone may register names ("com",
// "co.uk"), so that no cookie may be set for them as a whole.
#include <string_view>

namespace platform {

// Whether `domain` (lower case, no leading ".") is a public suffix.
bool isPublicSuffix(std::string_view domain);

}  // namespace platform
