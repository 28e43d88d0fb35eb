#include "platform/web/DesktopUserAgent.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

using testsupport::TestHttpServer;

TEST(DesktopUserAgentTest, TheHeadlessMarkerGoesAndTheVersionIsReduced) {
  EXPECT_EQ(platform::desktopUserAgent("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                       "HeadlessChrome/120.0.6099.224 Safari/537.36"),
            "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
            "Safari/537.36");
  EXPECT_EQ(platform::desktopUserAgent("Named/1.0 (Headless)"), "Named/1.0 (Headless)");
  EXPECT_EQ(platform::desktopUserAgent(""), "");
}

class UserAgentTest : public WebViewTest {};

TEST_F(UserAgentTest, PagesSeeTheDevicesOwnAgentWithoutTheHeadlessMarkerOrTheOneGiven) {
  TestHttpServer server(sitePaths({{"/", page("ua")}, {"/named", page("named")}}));
  // The engine's agent is known once the engine has told its version, soon after its start.
  ASSERT_TRUE(waitForEngine());
  ASSERT_TRUE(loadAndWait(server.url("/")));
  std::string sent = server.requests().back().header("User-Agent").value_or("");
  EXPECT_EQ(sent.find("Headless"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Chrome/"), std::string::npos) << sent;
  EXPECT_EQ(eval("navigator.userAgent"), sent);
  // The delegate is asked with the agent the request goes out with.
  ASSERT_FALSE(delegate.asked.empty());
  EXPECT_EQ(delegate.asked.back().header("User-Agent"), sent);

  // What a desktop browser of the engine shows: no automation, brands and client hints that
  // agree with the agent, the user's languages, a screen no smaller than the page.
  EXPECT_EQ(eval("String(navigator.webdriver)"), "false");
  std::string major = sent.substr(sent.find("Chrome/") + 7);
  major = major.substr(0, major.find('.'));
  EXPECT_NE(sent.find("Chrome/" + major + ".0.0.0"), std::string::npos) << sent;
  EXPECT_NE(eval("JSON.stringify(navigator.userAgentData.brands)").find("\"" + major + "\""), std::string::npos);
  std::string hints = server.requests().back().header("Sec-CH-UA").value_or("");
  EXPECT_NE(hints.find("v=\"" + major + "\""), std::string::npos) << hints;
  EXPECT_FALSE(server.requests().back().header("Accept-Language").value_or("").empty());
  EXPECT_EQ(eval("String(screen.width >= innerWidth && screen.height >= innerHeight)"), "true");

  const std::string named = "Mozilla/5.0 (Named 1.0) Agent/1.0";
  view->setUserAgent(named);
  ASSERT_TRUE(loadAndWait(server.url("/named")));
  EXPECT_EQ(server.requests().back().header("User-Agent"), named);
  EXPECT_EQ(eval("navigator.userAgent"), named);
}

}  // namespace
}  // namespace webtests
