/*
 * Runs small RTF documents through plainTextOfRtf and compares the UTF-8 text that comes back. One
 * table covers what counts as text, how characters are decoded and what a cut document yields. A
 * separate test covers groups nested too deep.
 */
#include <gtest/gtest.h>

#include <string>

#include "media/RtfText.h"

namespace tandor {
namespace {

TEST(RtfTextTest, RunningTextIsKeptAndTablesAndMarkupLeftOut) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string text;
  };
  const Case cases[] = {
      {"paragraphs and tabs", R"({\rtf1\ansi First\par Second\tab end\line last})", "First\nSecond\tend\nlast"},
      {"tables of fonts, colours and styles",
       R"({\rtf1{\fonttbl{\f0\fswiss Helvetica;}}{\colortbl;\red255\green0\blue0;}{\stylesheet{\s0 Normal;}}\f0 Body})",
       "Body"},
      {"information and marked groups", R"({\rtf1{\info{\title Secret}}{\*\generator Writer;}{\*\unknown x}Shown})",
       "Shown"},
      {"escaped code page 1252 bytes", R"({\rtf1\ansi Caf\'e9 \'93quoted\'94})",
       "Caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d"},
      {"unicode with its stand-in skipped", R"({\rtf1 a\u8212?b\uc2\u-3913??c})",
       "a\xe2\x80\x94"
       "b\xef\x82\xb7"
       "c"},
      {"the stand-in count is the group's own", R"({\rtf1{\uc0\u233}\u233?x})", "\xc3\xa9\xc3\xa9x"},
      {"escaped braces and backslash", R"({\rtf1 \{a\}\\b})", "{a}\\b"},
      {"named characters", R"({\rtf1 \bullet\endash\emdash\lquote\rquote\ldblquote\rdblquote})",
       "\xe2\x80\xa2\xe2\x80\x93\xe2\x80\x94\xe2\x80\x98\xe2\x80\x99\xe2\x80\x9c\xe2\x80\x9d"},
      {"line ends of the file are not text", "{\\rtf1 one\r\ntwo}", "onetwo"},
      {"a cut document keeps what came", R"({\rtf1 cut \'e)", "cut "},
  };
  for (const Case& c : cases) EXPECT_EQ(plainTextOfRtf(c.rtf), c.text) << c.name;
}

TEST(RtfTextTest, NestingBeyondTheLimitEndsTheText) {
  std::string rtf = "{\\rtf1 kept";
  // With the outer group already open, these braces pass the limit by 11, so "lost" lies too deep
  // while "kept" came before the limit.
  for (int i = 0; i < kMostRtfGroupDepth + 10; ++i) rtf += "{";
  rtf += "lost";
  EXPECT_EQ(plainTextOfRtf(rtf), "kept");
}

}  // namespace
}  // namespace tandor
