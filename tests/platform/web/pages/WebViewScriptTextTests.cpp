#include "platform/web/JavaScriptString.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

const std::vector<std::string> kAwkwardTexts = {
    "plain",
    "it's \"quoted\"",
    "back\\slash \\' \\\" \\n",
    "line\nfeed\rreturn\ttab",
    "line\xE2\x80\xA8separator and paragraph\xE2\x80\xA9separator",
    "</script><script>alert(1)</script>",
    "<!-- comment -->",
    "unicode \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
    std::string("nul\0inside", 10),
};

// A quoted text reads back unchanged, whether it is run as a script or placed in a page's
// script element.
TEST_F(WebViewTest, QuotedTextSurvivesScriptsAndScriptElements) {
  std::string page = "<title>q</title><script>window.texts = [";
  for (const auto& text : kAwkwardTexts) page += platform::javaScriptStringLiteral(text) + ",";
  page += "];</script>";
  view->loadHTMLString(page, "");
  ASSERT_TRUE(waitForEnds(1));
  for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
    const std::string& text = kAwkwardTexts[i];
    EXPECT_EQ(eval("(" + platform::javaScriptStringLiteral(text) + ")"), text) << i;
    EXPECT_EQ(eval("window.texts[" + std::to_string(i) + "]"), text) << i;
  }
  EXPECT_EQ(eval("String(document.scripts.length)"), "1");
}

}  // namespace
}  // namespace webtests
