#pragma once
// The addresses the browser starts with (resources/Browser.json): the tutorial home pages of
// the maker's site for each idiom, the search prefix to which an escaped query is appended, and
// the web-suggestion feed's server, the two web-service domains that receive the profile cookies.
#include <string>

namespace tandor {

struct BrowserAddresses {
  std::string tutorialPadURL;
  std::string tutorialPhoneURL;
  std::string searchURL;
  std::string suggestionServer;
  std::string productCookieDomain;
  std::string makerCookieDomain;

  static BrowserAddresses fromResources();
};

}  // namespace tandor
