// Addresses handed over under the product's URL schemes: what is loaded, and whether a remote
// session starts first.
#include <gtest/gtest.h>

#include "shell/ProductSchemes.h"

namespace {

struct SchemeCase {
  const char* text;
  const char* address;
  bool startsSession;
};

TEST(ProductSchemes, EachSchemeGivesItsWebAddress) {
  const SchemeCase cases[] = {
      {"vantor://example.com/a/b?c=1", "http://example.com/a/b?c=1", false},
      {"vantorflash://example.com/", "http://example.com/", true},
      {"vantoreduflash://example.com/", "http://example.com/", true},
      {"vantoredu://example.com/", "http://example.com/", false},
      {"vantorpub://example.com/", "http://example.com/", false},
      {"dorvel://example.com/", "http://example.com/", false},
      {"orinoq://example.com/", "http://example.com/", false},
      {"orinoqflash://example.com/", "http://example.com/", true},
      // Every occurrence goes, the one inside the query too.
      {"vantor://example.com/?next=vantor://other.test/", "http://example.com/?next=other.test/", false},
      // A complete address behind the scheme stays as it is.
      {"vantorpub://https://secure.test/x", "https://secure.test/x", false},
      {"vantorflash://http://plain.test/", "http://plain.test/", true},
      // Another word after the product's name passes the test and loses nothing.
      {"vantorXYZ://host", "http://vantorXYZ://host", false},
  };
  for (const auto& c : cases) {
    auto result = tandor::addressForProductScheme(c.text);
    ASSERT_TRUE(result) << c.text;
    EXPECT_EQ(result->address, c.address) << c.text;
    EXPECT_EQ(result->startsSession, c.startsSession) << c.text;
  }
}

TEST(ProductSchemes, OtherAddressesAreNotTheProducts) {
  for (const char* text : {"http://example.com/", "file:///tmp/a.zip", "", "xvantor://host", "VANTOR://host"}) {
    EXPECT_FALSE(tandor::addressForProductScheme(text)) << text;
  }
}

// A web address handed over by another application, its scheme in any case, loads as it is
// named; anything else is no web address.
TEST(ProductSchemes, WebAddressesHandedOverInAnyCase) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"http://example.com/a", "http://example.com/a"},
      {"HTTP://host/", "http://host/"},
      {"Https://secure.test/x?q=a b", "https://secure.test/x?q=a%20b"},
      {"http://localhost:8080/", "http://localhost:8080/"},
      {"httpx://host/", std::nullopt},
      {"ftp://host/", std::nullopt},
      {"http:host", std::nullopt},
      {"vantor://example.com/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, address] : cases) EXPECT_EQ(tandor::handedOverWebAddress(text), address) << text;
}

}  // namespace
