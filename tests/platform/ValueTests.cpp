/*
 * Writes Value trees out as property lists or JSON, reads them back and compares, then checks the
 * text helpers for numbers, hex, formatting and encodings. The usual path for a property list is
 * to build a tree, call toPlist with a format, hand the bytes to fromPlist and compare the result
 * with the tree. The readers give an empty result for input they refuse, so a test asserts the
 * result before dereferencing it, or compares it directly, where an empty one is unequal to the
 * expected value. Truncated, corrupt or too deeply nested input must end in that empty result, not
 * in a crash.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/foundation/Text.h"
#include "platform/foundation/Value.h"

using namespace platform;

namespace {
// The fractions 0.25 and 3.5 are exact in binary, so the round trips can compare with plain
// equality. The date has whole seconds for the same reason.
Value sample() {
  return Value(Dictionary{
      {"name", "tab"},
      {"count", 3},
      {"negative", -7},
      {"ratio", 0.25},
      {"on", true},
      {"bytes", Data{0, 1, 255}},
      {"when", Date{1700000000}},  // XML dates keep whole seconds
      {"list", Array{1, "two", Array{3.5}}},
      {"nested", Dictionary{{"empty", Dictionary{}}}},
  });
}
}  // namespace

TEST(Value, PropertyListRoundTripInBothFormats) {
  for (auto format : {Value::PlistFormat::Binary, Value::PlistFormat::XML}) {
    auto back = Value::fromPlist(sample().toPlist(format));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
  }
}

// A parse its caller stops (the program quits while a long saved file is read) ends at the
// question answered no, asks nothing more and gives nothing, whichever step that is: before or
// after the library's parse, or at any member of an array or a dictionary however deep.
TEST(Value, APropertyListParseStoppedAtAnyStepEndsThereAndGivesNothing) {
  for (auto format : {Value::PlistFormat::Binary, Value::PlistFormat::XML}) {
    const Data bytes = sample().toPlist(format);
    int asked = 0;
    // The answer here is true at each question, so the parse runs to its end and leaves in `asked`
    // how many questions a full parse puts.
    ASSERT_EQ(Value::fromPlist(bytes, [&] { return ++asked > 0; }), sample());
    const int steps = asked;
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
      SCOPED_TRACE("stopped at question " + std::to_string(stopAt) + " of " + std::to_string(steps));
      asked = 0;
      // Only question number stopAt is answered no. With stopAt 3 the answers are true, true,
      // false; a fourth question would raise `asked` to 4 and fail the equality below, which is
      // how asking on after a no shows up.
      EXPECT_FALSE(Value::fromPlist(bytes, [&] { return ++asked != stopAt; }));
      EXPECT_EQ(asked, stopAt);
    }
  }
}

// The binary writer's sizes: counts and lengths past what fits in a marker (15), numbers of every
// width and sign, text outside ASCII, and enough objects that references take 1, 2 and 4 bytes.
TEST(Value, BinaryPropertyListsOfEverySizeReadBack) {
  auto entries = [](int count) {
    Dictionary history;
    for (int i = 0; i < count; ++i) {
      std::string url = "https://site.example/page/" + std::to_string(i);
      // The url serves both as the key and as a member's value, while the class name and the field
      // names repeat in each entry, so the list mixes distinct strings with many equal ones.
      history[url] = Dictionary{{"$class", "WebLocationObject"}, {"weburl", url}, {"frequency", i % 7}};
    }
    return Value(std::move(history));
  };
  // The integers sit on both sides of the 1, 2 and 4 byte limits (255 and 256, 65535 and 65536,
  // 4294967295 and 4294967296). Lengths 14 and 15 straddle the marker's limit: 14 still fits in
  // its low four bits, while 15 there means that a separate length follows.
  const Value cases[] = {
      Value(Array{0, 255, 256, 65535, 65536, 4294967295LL, 4294967296LL, INT64_MAX, -1, INT64_MIN}),
      Value(Array{std::string(14, 'a'), std::string(15, 'b'), std::string(70000, 'c'), "Grüße, 日本, 😀"}),
      Value(Array{Data(14, 1), Data(15, 2), Data(300, 3), Array(20, Value(1.5)), Array(300, Value("same"))}),
      entries(50),
      entries(30000),
  };
  for (const auto& value : cases) {
    auto back = Value::fromPlist(value.toPlist(Value::PlistFormat::Binary));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
  }
}

TEST(Value, DatesKeepTheirFullRangeAndNullsStayNull) {
  // All are whole seconds, because the comparison below is exact and covers XML too. The last,
  // -1e12, lies more than 31,000 years before 1970.
  const double dates[] = {
      1700000000, 4102444800 /* 2100 */, 3250368000 /* 2073 */, -2208988800 /* 1900 */, 253402300799 /* 9999 */, -1e12};
  for (auto format : {Value::PlistFormat::Binary, Value::PlistFormat::XML}) {
    for (double seconds : dates) {
      auto back = Value::fromPlist(Value(Array{Date{seconds}}).toPlist(format));
      ASSERT_TRUE(back) << seconds;
      ASSERT_EQ(back->array().size(), 1u);
      EXPECT_TRUE(back->array()[0].isDate()) << seconds;
      EXPECT_EQ(back->array()[0].date().secondsSince1970, seconds);
    }
    // The null stands beside an empty string and inside an array, so a null that is dropped or
    // turned into text makes the comparison fail.
    Value withNulls(Dictionary{{"nothing", nullptr}, {"empty", ""}, {"list", Array{nullptr, 1}}});
    EXPECT_EQ(Value::fromPlist(withNulls.toPlist(format)), withNulls);
  }
}

TEST(Value, JsonNestedTooDeeplyIsAnErrorNotACrash) {
  // The brackets balance, so only the depth can be the reason for refusing this text.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_FALSE(Value::fromJSON(deep));
  const std::string deepObjects = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "{\"a\":";
    return s + "1" + std::string(100000, '}');
  }();
  EXPECT_FALSE(Value::fromJSON(deepObjects));
  // The accepted counterpart: 200 levels must still parse, which keeps the depth limit from being
  // set too low for this.
  const std::string fine = std::string(200, '[') + "7" + std::string(200, ']');
  auto v = Value::fromJSON(fine);
  ASSERT_TRUE(v);
  const Value* inner = &*v;
  // Steps through one array per round, so after 200 rounds `inner` points at the 7. It points into
  // `v`, which has to stay alive and unchanged meanwhile.
  for (int i = 0; i < 200; ++i) inner = &inner->array().at(0);
  EXPECT_EQ(inner->integerValue(), 7);
}

TEST(Value, JsonRoundTripAndMalformedText) {
  auto v = Value::fromJSON(R"({"a":[1,2.5,"x",true,null],"b":{"c":-3}})");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["a"].array()[1].doubleValue(), 2.5);
  EXPECT_EQ((*v)["b"]["c"].integerValue(), -3);
  // Compares the parsed values, not the text, so toJSON is free in its spacing and member order.
  EXPECT_EQ(Value::fromJSON(v->toJSON()), v);
  EXPECT_EQ(Value::fromJSON(R"({"k":1,"k":2})"), Value(Dictionary{{"k", 2}})) << "a repeated name: the last wins";
  // The last case is a complete array followed by more text: reading a valid value is not enough,
  // the whole input has to be used up.
  for (const char* bad : {"", "{", "{\"a\":}", "[1,2", "nul", "[1] 2"}) {
    EXPECT_FALSE(Value::fromJSON(bad)) << bad;
  }
}

TEST(Value, GarbageAndTruncatedPropertyListsAreRejected) {
  auto bytes = sample().toPlist();
  Data truncated(bytes.begin(), bytes.begin() + bytes.size() / 2);
  EXPECT_FALSE(Value::fromPlist(truncated));
  // The right opening bytes with only three more after them, too few for the 32-byte trailer that
  // ends a binary list.
  EXPECT_FALSE(Value::fromPlist(Data{'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3}));
  EXPECT_FALSE(Value::fromPlist(Data{}));
}

TEST(Value, NumbersReadAsTextAndTextReadsAsNumbers) {
  EXPECT_EQ(Value(4).stringValue(), "4");
  EXPECT_EQ(Value(2.5).stringValue(), "2.5");
  // Leading spaces are skipped and reading stops at the first character that cannot belong to the
  // number; with no digits at all the result is 0, not a failure.
  EXPECT_EQ(Value("  12abc").integerValue(), 12);
  EXPECT_EQ(Value("abc").integerValue(), 0);
  EXPECT_DOUBLE_EQ(Value("0.75").doubleValue(), 0.75);
  EXPECT_TRUE(Value("YES").boolValue());
  // An array has no text form, so the result is absent, which differs from an empty string.
  EXPECT_FALSE(Value(Array{}).stringValue());
}

struct NumberCase {
  const char* text;
  int intValue;
  double doubleValue;
};

TEST(Text, NumberReadingRules) {
  // The two readings stop at different places: for "1e3" the integer ends before the e and gives
  // 1, while the double takes the exponent and gives 1000. An integer too large is held at
  // 2147483647, and an exponent without digits, as in "1.5e", is left out.
  const NumberCase cases[] = {
      {"42", 42, 42},
      {"  -17 apples", -17, -17},
      {"+3.75", 3, 3.75},
      {"abc", 0, 0},
      {"", 0, 0},
      {".5", 0, 0.5},
      {"1e3", 1, 1000},
      {"\t 9.", 9, 9},
      {"99999999999", 2147483647, 99999999999.0},
      {"-", 0, 0},
      {"1.5e", 1, 1.5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::intValue(c.text), c.intValue) << c.text;
    EXPECT_DOUBLE_EQ(text::doubleValue(c.text), c.doubleValue) << c.text;
  }
}

TEST(Text, HexScanning) {
  EXPECT_EQ(text::scanHex("0xff51"), 0xff51u);
  EXPECT_EQ(text::scanHex(" 20"), 0x20u);
  // The prefix may be in either case and scanning ends at the z, leaving AB. Text without a hex
  // digit gives an empty result, so it can be told from a scanned zero.
  EXPECT_EQ(text::scanHex("0XAbz"), 0xABu);
  EXPECT_FALSE(text::scanHex("zz"));
  EXPECT_FALSE(text::scanHex(""));
}

TEST(Text, FormatIgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, since a later setlocale call may overwrite the string it returned.
  std::string saved = previous ? previous : "C";
  // Both locales write a decimal comma, so a locale-dependent format would give "1,500000". On a
  // machine with neither installed this check is skipped.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    EXPECT_EQ(text::format("%f", 1.5), "1.500000");
  }
  // The locale belongs to the whole process, so tests run later would inherit the comma if it were
  // not put back.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text::format("%f", 1.5), "1.500000");
}

TEST(Text, Utf16ConversionKeepsSurrogatePairs) {
  auto units = text::utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80");  // a, e-acute, an emoji
  // One unit each for the a and the e-acute, and two for the emoji, whose first half is 0xD83D.
  ASSERT_EQ(units.size(), 4u);
  EXPECT_EQ(units[1], 0xE9);
  EXPECT_EQ(units[2], 0xD83D);
  EXPECT_EQ(text::utf16ToUtf8(units), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(text::utf8ToUtf16("\xFF"), std::u16string(1, 0xFFFD));
}

// Each length's last code point, and what cannot be a character, which goes in as U+FFFD.
TEST(Text, CodePointsAndLatin1BytesBecomeWellFormedUtf8) {
  const struct {
    char32_t code;
    const char* utf8;
  } cases[] = {
      {0x7F, "\x7F"},
      {0x7FF, "\xDF\xBF"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},    // a lone surrogate
      {0x110000, "\xEF\xBF\xBD"},  // past the last code point
  };
  for (const auto& c : cases) {
    // Starts with a letter to show that appendUtf8 adds to the text and does not replace it.
    std::string out = "a";
    text::appendUtf8(out, c.code);
    EXPECT_EQ(out, std::string("a") + c.utf8) << std::hex << static_cast<std::uint32_t>(c.code);
    EXPECT_TRUE(text::isValidUtf8(out));
  }
  // Each Latin-1 byte above 0x7F becomes two: for 0xE9 the top two bits give C3 and the low six
  // give A9.
  EXPECT_EQ(text::latin1ToUtf8("caf\xE9 \xFF"), "caf\xC3\xA9 \xC3\xBF");
}

TEST(Value, PropertyListStringsWithNulOrMalformedUtf8) {
  // A NUL inside a string is read by the string's length instead of aborting the process.
  const char xml[] = "<plist><string>a\0b</string></plist>";
  // The size comes from the array, as strlen would stop at the inner NUL; the 1 taken off is the
  // literal's own terminator.
  auto read = Value::fromPlist(Data(xml, xml + sizeof(xml) - 1));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->string().substr(0, 1), "a");

  // Malformed UTF-8 is written as U+FFFD, so the file always reads back, neighbours included.
  for (auto format : {Value::PlistFormat::Binary, Value::PlistFormat::XML}) {
    // In turn: a lead byte without its continuation, an overlong form of NUL, and a byte that
    // UTF-8 never uses.
    for (std::string bad : {"\xc3\x28", "\xc0\x80", "x\xff"}) {
      auto back = Value::fromPlist(Value(Dictionary{{bad, bad}, {"ok", "kept"}}).toPlist(format));
      ASSERT_TRUE(back) << bad;
      EXPECT_EQ(back->dictionary().at("ok").string(), "kept");
      for (const auto& [key, member] : back->dictionary()) {
        EXPECT_TRUE(text::isValidUtf8(key));
        EXPECT_TRUE(text::isValidUtf8(member.string()));
      }
    }
  }
}

TEST(Value, StringsHoldingANulAreSavedWhole) {
  for (auto format : {Value::PlistFormat::Binary, Value::PlistFormat::XML}) {
    // Lengths are given because construction from a bare literal would stop at the first NUL. In
    // the last string the malformed 0xFF must also come back unchanged: beside a NUL it is not
    // replaced by U+FFFD.
    for (std::string held : {std::string("a\0b", 3), std::string("\0", 1), std::string("x\0\xff\0", 4)}) {
      Value saved(Dictionary{{"name", held}, {"list", Array{held, "plain"}}});
      auto back = Value::fromPlist(saved.toPlist(format));
      ASSERT_TRUE(back);
      EXPECT_EQ(*back, saved);
    }
  }
}

TEST(Value, DictionaryKeysHoldingANulAreSavedWhole) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    Value saved;
  };
  // The s suffix keeps a literal's full length. Keys cut at the NUL would make "a\0b", "a\0c" and
  // "a" one key and lose two members. The lone keys starting with $ belong to ordinary
  // dictionaries and must come back as such, not as a null, a string or a date.
  const Case cases[] = {
      {"a key with a NUL inside", Value(Dictionary{{"a\0b"s, 1}})},
      {"keys equal up to the NUL", Value(Dictionary{{"a\0b"s, "first"}, {"a\0c"s, "second"}, {"a", "third"}})},
      {"a key that is only a NUL", Value(Dictionary{{"\0"s, true}, {"", false}})},
      {"a NUL and malformed UTF-8 in a key", Value(Dictionary{{"x\0\xff"s, Data{1, 2}}})},
      {"nested below plain keys", Value(Dictionary{{"outer", Array{Dictionary{{"in\0ner"s, "v\0w"s}}}}})},
      {"the value is a dictionary with such a key",
       Value(Dictionary{{"k\0"s, Dictionary{{"\0\0"s, Value()}, {"when", Date{1700000000}}}}})},
      {"a lone key named like a null", Value(Dictionary{{"$null", true}})},
      {"a lone key named like a string", Value(Dictionary{{"$string", Data{'a'}}})},
      {"a lone key named like a date", Value(Dictionary{{"$date", 5.0}})},
      {"a lone key named like such a dictionary", Value(Dictionary{{"$dictionary", Array{Data{'k'}, 1}}})},
  };
  for (auto format : {Value::PlistFormat::Binary, Value::PlistFormat::XML}) {
    for (const auto& c : cases) {
      auto back = Value::fromPlist(c.saved.toPlist(format));
      ASSERT_TRUE(back) << c.what;
      EXPECT_EQ(*back, c.saved) << c.what << (format == Value::PlistFormat::XML ? " (XML)" : " (binary)");
    }
  }
}

TEST(Value, BinaryPropertyListWithANulInsideAKeyIsRefused) {
  // A dictionary key "ho\0..." inside a binary list: the library's key getter would abort.
  const Data corrupt{
      98,  112, 108, 105, 115, 116, 48,  48,  213, 1,   2,   3,   4,   5,   6,   7,   13,  14, 15,  88,  146,
      111, 109, 101, 80,  97,  103, 101, 84,  108, 105, 115, 116, 82,  111, 110, 85,  114, 97, 116, 105, 111,
      84,  122, 111, 111, 109, 95,  16,  20,  104, 116, 116, 112, 115, 181, 25,  181, 25,  62, 154, 255, 127,
      0,   0,   46,  99,  111, 109, 47,  163, 8,   9,   10,  81,  97,  16,  1,   209, 11,  14, 81,  98,  66,
      0,   1,   9,   35,  63,  224, 0,   0,   0,   0,   0,   0,   16,  2,   8,   19,  28,  33, 36,  42,  47,
      70,  74,  76,  78,  46,  83,  86,  87,  96,  0,   0,   0,   0,   0,   0,   1,   1,   0,  0,   0,   0,
      0,   0,   0,   16,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,   98,
  };
  EXPECT_FALSE(Value::fromPlist(corrupt));
  // Guards against a check so strict that it refuses sound binary lists as well.
  auto good = Value(Dictionary{{"key", "value"}}).toPlist(Value::PlistFormat::Binary);
  EXPECT_TRUE(Value::fromPlist(good)) << "lists the writer makes pass the check";
}
