#include <cstdio>

#include "platform/foundation/Locale.h"
#include "platform/web/DesktopUserAgent.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

using testsupport::TestHttpServer;

TEST(DesktopUserAgentTest, TheLanguagesComeFromTheSystemsLocale) {
  struct Case {
    const char* locale;
    const char* languages;
  };
  for (const Case& c : {Case{"de_DE", "de-DE,de,en-US,en"}, Case{"en_GB", "en-GB,en"}, Case{"fr", "fr,en-US,en"},
                        Case{"en_US", "en-US,en"}}) {
    SCOPED_TRACE(c.locale);
    platform::Locale::setOverride(c.locale);
    EXPECT_EQ(platform::preferredLanguages(), c.languages);
  }
  platform::Locale::setOverride("");
}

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
  EXPECT_EQ(eval("String(screen.width >= innerWidth && screen.height >= innerHeight)"), "true");
  EXPECT_EQ(eval("String(outerWidth >= innerWidth && outerHeight >= innerHeight)"), "true")
      << eval("[outerWidth, outerHeight, innerWidth, innerHeight].join()");
  EXPECT_EQ(eval("String(screen.width >= outerWidth && screen.height >= outerHeight)"), "true");

  // The user's languages: navigator.languages lists them as they are, Accept-Language weighs
  // them, each weight once and falling.
  std::string accepted = server.requests().back().header("Accept-Language").value_or("");
  std::string languages = eval("navigator.languages.join()");
  EXPECT_EQ(languages, platform::preferredLanguages());
  std::string expected;
  double weight = 1.0;
  for (std::size_t start = 0; start < languages.size();) {
    std::size_t comma = std::min(languages.find(',', start), languages.size());
    std::string tag = languages.substr(start, comma - start);
    if (!expected.empty()) {
      weight -= 0.1;
      char q[16];
      std::snprintf(q, sizeof q, ";q=%.1f", weight);
      tag += q;
      expected += ",";
    }
    expected += tag;
    start = comma + 1;
  }
  EXPECT_EQ(accepted, expected);

  const std::string named = "Mozilla/5.0 (Named 1.0) Agent/1.0";
  view->setUserAgent(named);
  ASSERT_TRUE(loadAndWait(server.url("/named")));
  EXPECT_EQ(server.requests().back().header("User-Agent"), named);
  EXPECT_EQ(eval("navigator.userAgent"), named);
}

// Every permission request settles at once, refused, the same way each time (promise, callback,
// position), and a page reads "default" ("prompt") until it asks. The client hints name the
// engine's full version, as a desktop browser of the engine does.
TEST_F(UserAgentTest, PermissionRequestsSettleRefusedAndThePageReadsDefaultUntilItAsks) {
  TestHttpServer server(sitePaths({{"/", page("asks")}}));
  ASSERT_TRUE(waitForEngine());
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(eval("Notification.permission"), "default");
  eval("navigator.permissions.query({name: 'notifications'}).then(s => { window.before = s.state; }); 0");
  EXPECT_TRUE(runUntil([&] { return eval("String(window.before)") == "prompt"; })) << eval("String(window.before)");
  eval(
      "window.answers = [];"
      "Notification.requestPermission(a => answers.push('callback ' + a)).then(a => answers.push('promise ' + a));"
      "navigator.geolocation.getCurrentPosition(() => answers.push('position'),"
      "                                         e => answers.push('position refused ' + e.code)); 0");
  const std::string settled = "callback denied,position refused 1,promise denied";
  EXPECT_TRUE(runUntil([&] { return eval("answers.slice().sort().join()") == settled; })) << eval("answers.join()");
  EXPECT_EQ(eval("Notification.permission"), "denied");

  const std::string full = platform::WebEngine::shared().engineVersion();
  ASSERT_FALSE(full.empty());
  eval(
      "navigator.userAgentData.getHighEntropyValues(['fullVersionList', 'uaFullVersion'])"
      ".then(v => { window.full = v.uaFullVersion + ' ' + v.fullVersionList.map(b => b.version).join(); }); 0");
  EXPECT_TRUE(runUntil([&] { return eval("String(window.full)").starts_with(full + " "); }))
      << eval("String(window.full)");
  EXPECT_NE(eval("String(window.full)").find("," + full), std::string::npos) << eval("String(window.full)");
}

}  // namespace
}  // namespace webtests
