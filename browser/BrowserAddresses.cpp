/*
 * Reads the browser's starting addresses from the Browser resource table, giving an empty string
 * for a key the table lacks.
 */
#include "browser/BrowserAddresses.h"

#include "platform/foundation/Bundle.h"

namespace tandor {

BrowserAddresses BrowserAddresses::fromResources() {
  const auto& table = platform::Bundle::resourceTable("Browser");
  auto text = [&](const char* key) {
    auto it = table.find(key);
    return it == table.end() ? std::string() : it->second.string();
  };
  // The values fill the struct by position, so their order must match its field declarations.
  return {text("TutorialPadURL"),   text("TutorialPhoneURL"),    text("SearchURL"),
          text("SuggestionServer"), text("ProductCookieDomain"), text("MakerCookieDomain"),
          text("WhatsNewURL"),      text("AppStoreDomain"),      text("BrowserPageURL")};
}

}  // namespace tandor
