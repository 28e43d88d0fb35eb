#pragma once
// The user-agent strings that the browser's web views can present, by type: 0 Chrome,
// 1 FireFox, 2 Internet Explorer, 3 iPad, 4 Safari, 5 iPhone. The device's own type (3 on the
// tablet, 5 on the phone) presents the device's stored agent string when there is one.
#include <optional>
#include <string>

namespace tandor {

inline constexpr int kUserAgentTypeTablet = 3;
inline constexpr int kUserAgentTypePhone = 5;

// nullopt for a type outside 0..5.
std::optional<std::string> userAgentString(int type, bool isTablet, const std::optional<std::string>& deviceUserAgent);

// The type used without a stored choice.
inline int defaultUserAgentType(bool isTablet) { return isTablet ? kUserAgentTypeTablet : kUserAgentTypePhone; }

}  // namespace tandor
