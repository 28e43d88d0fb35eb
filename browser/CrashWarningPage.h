#pragma once
// The page shown in the active tab when the last run ended while the application was active:
// the warning picture, the address that may have caused it and a link to reload it. The
// address is escaped, so that it can only appear as text and as the link's target.
#include <string>

namespace tandor {

// `bundleAddress`: where the application's images are ("%@/warning_icon.png").
std::string crashWarningPage(const std::string& bundleAddress, const std::string& address);

}  // namespace tandor
