#include <gtest/gtest.h>

#include <string>

#include "platform/net/ByteRangeRequest.h"

using namespace platform;
using Kind = ByteRangeAnswer::Kind;

// The Range headers a 100-byte resource may be asked with. Answers that are served whole
// ignore the header.
TEST(ByteRangeRequest, HeadersAnswerTheirPartsOrTheWholeResource) {
  std::string tooMany = "bytes=";
  for (std::size_t i = 0; i <= kMostByteRanges; ++i) tooMany += std::to_string(i) + "-" + std::to_string(i) + ",";
  struct Case {
    std::optional<std::string> header;
    Kind kind;
    std::vector<ByteRange> parts;
  };
  const Case cases[] = {
      {std::nullopt, Kind::Whole, {}},
      {"items=0-1", Kind::Whole, {}},
      {"bytes=", Kind::Whole, {}},
      {"bytes=5", Kind::Whole, {}},
      {"bytes=0-1,x", Kind::Whole, {}},  // one malformed range spoils the header
      {"bytes=9-3", Kind::Whole, {}},
      {"bytes=-0", Kind::Unsatisfiable, {}},
      {"bytes=100-,200-300", Kind::Unsatisfiable, {}},
      {"bytes=0-0", Kind::Parts, {{0, 1}}},
      {"bytes=90-", Kind::Parts, {{90, 10}}},
      {"bytes=-500", Kind::Parts, {{0, 100}}},
      {"bytes=50-1000", Kind::Parts, {{50, 50}}},
      {"bytes= 10-19 ,, 0-4,150-", Kind::Parts, {{10, 10}, {0, 5}}},  // blanks, empty items, one beyond
      {"bytes=0-60,40-99", Kind::Whole, {}},                          // more than the resource in all
      {tooMany, Kind::Whole, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header.value_or("(none)"));
    auto answer = byteRanges(c.header, 100);
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.parts, c.parts);
  }
}
