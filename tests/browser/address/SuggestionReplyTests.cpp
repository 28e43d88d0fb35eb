/*
 * Pins down how suggestion values are read out of a reply and how character references in them are
 * decoded. Bare tags without a root element are enough, and the attribute name matches in any
 * case. A value that is empty or unclosed ends the scan, but the values found before it are kept.
 */
#include "browser/address/SuggestionReply.h"

#include <gtest/gtest.h>

namespace {

using tandor::decodeCharacterReferences;
using tandor::suggestionValues;
using Values = std::vector<std::string>;

TEST(SuggestionReply, ScansEachValueInOrder) {
  auto reply = R"(<?xml version="1.0"?><toplevel><CompleteSuggestion><suggestion data="news"/></CompleteSuggestion>)"
               R"(<CompleteSuggestion><SUGGESTION DATA="news.example.org"/></CompleteSuggestion></toplevel>)";
  EXPECT_EQ(suggestionValues(reply), (Values{"news", "news.example.org"}));
}

TEST(SuggestionReply, AnEmptyValueEndsTheScan) {
  EXPECT_EQ(suggestionValues(R"(<s data="a"/><s data=""/><s data="b"/>)"), (Values{"a"}));
}

TEST(SuggestionReply, AValueEndsAtItsClosingQuote) {
  // In these cases the closing quote is the one that the tag's end follows, so a"b" is one value
  // with a quote inside it.
  const std::pair<const char*, Values> cases[] = {
      {R"(<s data="a" /><s data="b"/>)", {"a", "b"}},
      // No closing quote: the last byte is not cut off as if it were one, and the scan ends.
      {"<s data=\"caf\xC3\xA9/><s data=\"b\"/>", {}},
      {R"(<s data="x"/><s data="y/>)", {"x"}},
      {R"(<s data="/>)", {}},
      {R"(<s data="a"b"/>)", {"a\"b"}},
  };
  for (const auto& [reply, expected] : cases) EXPECT_EQ(suggestionValues(reply), expected) << reply;
}

TEST(SuggestionReply, RepliesWithoutValuesOrNotUtf8GiveNothing) {
  EXPECT_TRUE(suggestionValues("<toplevel/>").empty());
  EXPECT_TRUE(suggestionValues(R"(<s data="a)").empty());
  EXPECT_TRUE(suggestionValues("<s data=\"caf\xC3\"/>").empty());
}

TEST(SuggestionReply, EveryValueHasItsCharacterReferencesDecoded) {
  EXPECT_EQ(suggestionValues(R"(<s data="tom &amp; jerry"/><s data="&#x63;af&#233;"/>)"),
            (Values{"tom & jerry", "caf\xC3\xA9"}));
}

TEST(SuggestionReply, CharacterReferences) {
  // D800 is half of a surrogate pair and no character, so its reference stays as written, like an
  // unknown name or one without its semicolon.
  const std::pair<const char*, std::string> cases[] = {
      {"&lt;b&gt; &quot;q&quot; &apos;", "<b> \"q\" '"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&unknown; & &#xD800; &#;", "&unknown; & &#xD800; &#;"},
      {"a&amp", "a&amp"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(decodeCharacterReferences(input), expected) << input;
}

}  // namespace
