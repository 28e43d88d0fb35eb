#include "browser/address/AddressRules.h"

#include <gtest/gtest.h>

namespace {

using tandor::addressForTypedText;
using tandor::suggestionAddress;

constexpr const char* kSearch = "http://search.test/search?q=";

TEST(AddressRules, TypedTextBecomesAnAddressOrAnEscapedSearch) {
  struct Case {
    const char* typed;
    std::string address;
    bool isSearch;
  } cases[] = {
      {"example.com", "http://example.com", false},
      {"https://example.com/a?b=c", "https://example.com/a?b=c", false},
      {"http://example.com", "http://example.com", false},
      {"weather", std::string(kSearch) + "weather", true},
      {"tom & jerry", std::string(kSearch) + "tom%20%26%20jerry", true},
      {"a+b=c#d?e.f", "http://a+b=c#d?e.f", false},
      {"1+1=2", std::string(kSearch) + "1%2B1%3D2", true},
      {"http://my search.com", std::string(kSearch) + "my%20search.com", true},
      {"HTTPS://Example.com", "http://HTTPS://Example.com", false},
  };
  for (const auto& c : cases) {
    auto result = addressForTypedText(c.typed, kSearch);
    EXPECT_EQ(result.address, c.address) << c.typed;
    EXPECT_EQ(result.isSearch, c.isSearch) << c.typed;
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
  for (const auto& [suggestion, address] : cases) EXPECT_EQ(suggestionAddress(suggestion, kSearch), address) << suggestion;
}

}  // namespace
