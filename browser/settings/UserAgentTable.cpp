/*
 * Answers a type number with a user-agent string. The range is checked first, then the device's
 * own stored string gets its chance, and the fixed table serves the rest.
 */
#include "browser/settings/UserAgentTable.h"

#include <array>

namespace tandor {

namespace {

// Indexed by type, so the order must match UserAgentViewController::userAgentNames(), whose row is
// the type.
constexpr std::array<const char*, 6> kAgents = {
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_0) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/38.0.2125.111 Safari/537.36",
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:33.0) Gecko/20100101 Firefox/33.0",
    "Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko",
    "Mozilla/5.0 (iPad; CPU OS 6_0 like Mac OS X) AppleWebKit/536.26 (KHTML, like Gecko) Version/6.0 "
    "Mobile/10A407 Safari/8536.25",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10) AppleWebKit/600.1.25 (KHTML, like Gecko) Version/8.0 "
    "Safari/600.1.25",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 5_0_1 like Mac OS X) AppleWebKit/534.46 (KHTML, like Gecko) "
    "Version/5.1 Mobile/9A405 Safari/7534.48.3",
};

}  // namespace

std::optional<std::string> userAgentString(int type, bool isTablet, const std::optional<std::string>& deviceUserAgent) {
  if (type < 0 || type >= static_cast<int>(kAgents.size())) return std::nullopt;
  // On a tablet, type 3 gives the stored device string if there is one; on a phone, type 3 gives
  // the table's iPad entry.
  if (type == defaultUserAgentType(isTablet) && deviceUserAgent) return *deviceUserAgent;
  return std::string(kAgents[static_cast<std::size_t>(type)]);
}

}  // namespace tandor
