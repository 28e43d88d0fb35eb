#include <gtest/gtest.h>

#include "platform/net/PercentEncoding.h"
#include "platform/net/Url.h"

using platform::Url;

struct ResolutionCase {
  const char* reference;
  std::optional<std::string> expected;
};

// The reference resolution examples of RFC 3986, sections 5.4.1 and 5.4.2.
TEST(UrlTest, ResolvesReferencesAsRfc3986Examples) {
  auto base = Url::parse("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  const ResolutionCase cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"https://other/x/../y", "https://other/y"},
  };
  for (const auto& c : cases) {
    auto resolved = base->resolve(c.reference);
    ASSERT_TRUE(resolved) << c.reference;
    EXPECT_EQ(resolved->string(), *c.expected) << c.reference;
  }
}

TEST(UrlTest, ResolutionKeepsUserInfoAndPortOfTheBase) {
  auto base = Url::parse("http://viewer:secret@127.0.0.1:8080/live/list.m3u8?token=1");
  ASSERT_TRUE(base);
  const ResolutionCase cases[] = {
      {"/seg1.ts", "http://viewer:secret@127.0.0.1:8080/seg1.ts"},
      {"hd/seg1.ts", "http://viewer:secret@127.0.0.1:8080/live/hd/seg1.ts"},
      {"../seg1.ts?part=2", "http://viewer:secret@127.0.0.1:8080/seg1.ts?part=2"},
      {"//cdn.example:81/a.ts", "http://cdn.example:81/a.ts"},
      // Not a URL once resolved: a blank and a bad port.
      {"seg 1.ts", std::nullopt},
      {"//host:port/a.ts", std::nullopt},
  };
  for (const auto& c : cases) {
    auto resolved = base->resolve(c.reference);
    EXPECT_EQ(resolved ? std::optional(resolved->string()) : std::nullopt, c.expected) << c.reference;
  }
  auto segment = base->resolve("/seg1.ts");
  ASSERT_TRUE(segment);
  EXPECT_EQ(segment->port(), 8080);
  EXPECT_EQ(segment->user(), "viewer");
  EXPECT_EQ(segment->path(), "/seg1.ts");
}

TEST(PercentEncodingTest, DecodesValidEscapesAndRejectsInvalidOnes) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"", ""},
      {"plain.mp3", "plain.mp3"},
      {"My%20Song.mp3", "My Song.mp3"},
      {"a%2Fb%2fc", "a/b/c"},
      {"%25%32%46", "%2F"},  // one level only
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"nul%00byte", std::string("nul\0byte", 8)},
      {"100%", std::nullopt},
      {"%4", std::nullopt},
      {"%zz", std::nullopt},
      {"%G0", std::nullopt},
      {"%C3", std::nullopt},           // a cut UTF-8 sequence
      {"%C0%AF", std::nullopt},        // an overlong "/"
      {"%ED%A0%80", std::nullopt},     // a surrogate
      {"%F4%90%80%80", std::nullopt},  // above U+10FFFF
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(platform::percentDecode(input), expected) << input;
  }
}

TEST(UrlTest, ATextWithANulByteIsRefused) {
  const std::string withNul("http://a.example/ok\0http://b.example/", 38);
  EXPECT_FALSE(Url::parse(withNul));
  auto base = Url::parse("http://a.example/dir/");
  ASSERT_TRUE(base);
  EXPECT_FALSE(base->resolve(std::string("page\0.html", 10)));
}

TEST(PercentEncoding, QueryComponentKeepsOnlyUnreservedCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"tom & jerry", "tom%20%26%20jerry"},
      {"a=b#c?d+e/f:g", "a%3Db%23c%3Fd%2Be%2Ff%3Ag"},
      {"Az09-._~", "Az09-._~"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"100%", "100%25"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(platform::percentEncodeQueryComponent(input), expected) << input;
    EXPECT_EQ(platform::percentDecode(expected), input);
  }
}
