#pragma once
// Addresses handed to the program under the product's URL schemes: the "flash" schemes ask for
// a remote session for the web address behind them.
#include <optional>
#include <string>

namespace tandor {

// The web address for a URL that begins with "vantorflash", "vantoreduflash" or "orinoqflash":
// every scheme text of the product removed wherever it occurs, and "http://" put in front unless
// the rest begins with "http". nullopt for any other URL.
std::optional<std::string> sessionAddressForFlashURL(const std::string& url);

}  // namespace tandor
