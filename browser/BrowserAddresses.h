#pragma once
// The addresses the browser starts with (resources/Browser.json): the tutorial home pages of
// the maker's site for each idiom, the search prefix to which an escaped query is appended, and
// the web-suggestion feed's server, the two web-service domains that receive the profile
// cookies, the what's-new page, the application store's domain and the maker's browser page.
#include <string>

namespace tandor {

struct BrowserAddresses {
  std::string tutorialPadURL;
  std::string tutorialPhoneURL;
  std::string searchURL;
  std::string suggestionServer;
  std::string productCookieDomain;
  std::string makerCookieDomain;
  // The what's-new section of the maker's browser page, and the application store's web domain
  // (house-ad links into it go to the system).
  std::string whatsNewURL;
  std::string appStoreDomain;
  // The maker's browser page, shown once each time the web service's forced message changes.
  std::string browserPageURL;

  static BrowserAddresses fromResources();
};

}  // namespace tandor
