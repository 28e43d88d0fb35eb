#include "browser/address/AddressRules.h"

#include <gtest/gtest.h>

namespace {

using tandor::addressForTypedText;
using tandor::suggestionAddress;

constexpr const char* kSearch = "http://search.test/search?q=";

// Addresses as people type them: schemes in any case, hosts without a dot behind a scheme or
// with a port, blanks inside an address; everything else keeps the rule that a blank or a
// missing "." means a search. A typed script address is neither loaded nor searched for.
TEST(AddressRules, TypedTextBecomesAnAddressOrAnEscapedSearch) {
  struct Case {
    const char* typed;
    std::string address;
    bool isSearch;
    bool refused = false;
  } cases[] = {
      {"example.com", "http://example.com", false},
      {"https://example.com/a?b=c", "https://example.com/a?b=c", false},
      {"http://example.com", "http://example.com", false},
      {"weather", std::string(kSearch) + "weather", true},
      {"tom & jerry", std::string(kSearch) + "tom%20%26%20jerry", true},
      {"a+b=c#d?e.f", "http://a+b=c#d?e.f", false},
      {"1+1=2", std::string(kSearch) + "1%2B1%3D2", true},
      // Upper-case and mixed-case schemes.
      {"HTTPS://Example.com", "https://Example.com", false},
      {"HTTP://host/", "http://host/", false},
      {"Http://example.com/Path", "http://example.com/Path", false},
      // A scheme with "//" makes an address whatever its host: no dot needed.
      {"http://localhost:8080/", "http://localhost:8080/", false},
      {"http://intranet/wiki", "http://intranet/wiki", false},
      {"ftp://files.example.com/a", "ftp://files.example.com/a", false},
      // Blanks inside an address with a scheme are encoded, never a search.
      {"http://host/p?a b", "http://host/p?a%20b", false},
      {"http://my search.com", "http://my%20search.com", false},
      // A host with a port, and localhost, without a scheme.
      {"localhost:8080/x", "http://localhost:8080/x", false},
      {"127.0.0.1:8080", "http://127.0.0.1:8080", false},
      {"intranet:80/a b", "http://intranet:80/a%20b", false},
      {"localhost", "http://localhost", false},
      {"localhost/admin", "http://localhost/admin", false},
      // Not a port: the Part's rule holds.
      {"note:to self", std::string(kSearch) + "note%3Ato%20self", true},
      {"about:blank", std::string(kSearch) + "about%3Ablank", true},
      // Script addresses, in any case and after blanks, are refused.
      {"javascript:alert(document.cookie)", "", false, true},
      {"JavaScript:void(0)", "", false, true},
      {"  javascript:alert(1)", "", false, true},
  };
  for (const auto& c : cases) {
    auto result = addressForTypedText(c.typed, kSearch);
    EXPECT_EQ(result.address, c.address) << c.typed;
    EXPECT_EQ(result.isSearch, c.isSearch) << c.typed;
    EXPECT_EQ(result.refused, c.refused) << c.typed;
  }
}

TEST(AddressRules, SuggestionsThatLookLikeHostsOpenAndTheRestSearch) {
  const std::pair<const char*, std::string> cases[] = {
      {"news.example.org", "http://news.example.org"},
      {"https://secure.example.org", "https://secure.example.org"},
      {"see http://x.org", std::string(kSearch) + "see%20http%3A%2F%2Fx.org"},
      {"rock & roll", std::string(kSearch) + "rock%20%26%20roll"},
      {"nodot", std::string(kSearch) + "nodot"},
  };
  for (const auto& [suggestion, address] : cases)
    EXPECT_EQ(suggestionAddress(suggestion, kSearch), address) << suggestion;
}

}  // namespace
