#pragma once
// The page shown in the active tab when the last run ended while the application was active:
// the warning picture, the address that may have caused it and a link to reload it. The
// address is escaped, so that it can only appear as text and as the link's target.
#include <string>

namespace tandor {

// `iconAddress`: the warning picture's address. The page has no base address, so the picture
// travels inside it (a data address): a file address would not be drawn there.
std::string crashWarningPage(const std::string& iconAddress, const std::string& address);

}  // namespace tandor
