// The framebuffer engine's browser face: server commands become notifications, cookies, the
// loading state and the page extent; browser operations become commands to the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/ui/Application.h"
#include "session/RemoteConnectionDelegate.h"
#include "session/RemoteTabBound.h"
#include "session/framebuffer/UIFlashViewBrowser.h"
#include "session/framebuffer/VNCScrollerView.h"
#include "session/wire/ServerCommand.h"
#include "tests/peers/framebuffer/FramebufferShim.h"
#include "tests/support/Patience.h"
#include "tests/support/SessionPort.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

// Records the watched notifications in the order they arrive. The observers capture this object's
// address, so it must stay where it was constructed.
struct NotificationLog {
  NotificationLog() {
    for (const char* name : {"showKeyboard", "hideKeyboard", "updateUI", "addNewTargetPage", "updateTargetPage"}) {
      tokens.push_back(
          platform::NotificationCenter::defaultCenter().addObserver(name, [this](const platform::Notification& n) {
            names.push_back(n.name);
            // Only a notification that carries a location replaces the stored one, so the field
            // holds the last location announced.
            if (auto found = n.userInfo.find("browserLocation"); found != n.userInfo.end()) {
              location.clear();
              for (const auto& v : found->second.array()) location.push_back(v.string());
            }
          }));
    }
  }
  // Hands over the names and leaves the list empty, so each check sees just what came since the
  // one before. The location is kept.
  std::vector<std::string> take() { return std::exchange(names, {}); }
  std::vector<platform::ObserverToken> tokens;
  std::vector<std::string> names;
  std::vector<std::string> location;
};

class FlashBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main();
    platform::Application::shared().launch();
    // The store is shared across the process, so cookies from an earlier test would otherwise be
    // counted here.
    platform::CookieStore::shared().deleteAllCookies();
  }
  void TearDown() override { view->stop(); }
  // Feeds a command straight into the view's handler as if a server had sent it, so most tests
  // need no network. The connection passed along is never opened.
  void command(const std::string& text) { view->commandReceivedFromServer(unopened, ServerCommand::match(text)); }

  // Declared first, so the temporary home exists before the view is built and outlasts it.
  testsupport::TempHome home;
  std::shared_ptr<UIFlashViewBrowser> view = std::make_shared<UIFlashViewBrowser>(platform::Rect(0, 0, 480, 320));
  RFBConnection unopened{"unused", nullptr};
  NotificationLog log;
};

using Names = std::vector<std::string>;

TEST_F(FlashBrowserTest, KeyboardCommandsAreExactAndCaseSensitive) {
  command("sk");
  command("hk");
  command("SK");
  command("skx");
  EXPECT_EQ(log.take(), (Names{"showKeyboard", "hideKeyboard"}));
}

TEST_F(FlashBrowserTest, TabUpdatesAnnounceANewRemoteTabOnce) {
  // The last two parts are the title and the tab id, and what stands before them is the address,
  // which may itself contain a semicolon.
  command("gohttp://a.test/x;y;Title;7");
  EXPECT_EQ(log.take(), (Names{"updateUI", "addNewTargetPage", "updateTargetPage"}));
  EXPECT_EQ(log.location, (std::vector<std::string>{"http://a.test/x;y", "Title", "7"}));
  command("gohttp://a.test/z;Title;7");
  EXPECT_EQ(log.take(), (Names{"updateUI", "updateTargetPage"}));
  // With two parts there is no tab id: the location reports "0" and no new tab is announced.
  command("gohttp://b.test/;Own tab");
  EXPECT_EQ(log.take(), (Names{"updateUI", "updateTargetPage"}));
  EXPECT_EQ(log.location, (std::vector<std::string>{"http://b.test/", "Own tab", "0"}));
  // Closing a tab forgets its id, so the next update with 7 counts as a new tab again.
  view->sendCloseTab("7");
  command("gohttp://a.test/;Title;7");
  EXPECT_EQ(log.take(), (Names{"updateUI", "addNewTargetPage", "updateTargetPage"}));
  command("go");
  command("gohttp://only.test/");
  EXPECT_EQ(log.take(), Names{}) << "a go with a single part is ignored";
}

TEST_F(FlashBrowserTest, ServerCookiesAreStoredWithTheirDomainAndSessionCookiesKept) {
  // The fields are domain, path, name, value, secure, HTTP-only, session and expiry. The session
  // flag is set here, so the cookie has no lasting expiry date.
  command("ck.example.test;/;sid;abc;true;false;true;0");
  command("ckexample.test;/p;pref;1;false;false;false;4102444800.5");
  // Three fields are too few for a cookie, so this one is dropped and the count below stays at
  // two.
  command("ckshort;/;x");
  auto cookies = platform::CookieStore::shared().cookies();
  ASSERT_EQ(cookies.size(), 2u);
  auto session = std::find_if(cookies.begin(), cookies.end(), [](auto& c) { return c.name == "sid"; });
  ASSERT_NE(session, cookies.end());
  EXPECT_EQ(session->domain, ".example.test");
  EXPECT_TRUE(session->secure);
  EXPECT_TRUE(session->isSessionOnly());
  auto lasting = std::find_if(cookies.begin(), cookies.end(), [](auto& c) { return c.name == "pref"; });
  ASSERT_NE(lasting, cookies.end());
  EXPECT_EQ(lasting->path, "/p");
  EXPECT_DOUBLE_EQ(*lasting->expiresDate, 4102444800.5);
}

TEST_F(FlashBrowserTest, LoadingStateAndPageExtent) {
  command("ld");
  EXPECT_TRUE(view->isLoading());
  command("sp");
  EXPECT_FALSE(view->isLoading());
  command("bs2000,3000,0,100");
  // Remote pixels are scaled by the starting zoom of 0.46875. The current y of 100 gives 46.875,
  // the 3000 - 100 = 2900 below it give 1359.375, and the width of 2000 gives 937.5.
  EXPECT_EQ(view->getScrollerView()->contentInset(), (platform::EdgeInsets{46.875, 0, 1359.375, 937.5}));
  // Three numbers instead of four: the command is ignored and the earlier inset stays.
  command("bs1,2,3");
  EXPECT_EQ(view->getScrollerView()->contentInset(), (platform::EdgeInsets{46.875, 0, 1359.375, 937.5}));
}

TEST_F(FlashBrowserTest, BrowserOperationsAndPageReadyGoToTheServerAsCommands) {
  platform::UserDefaults::standard().setInteger("QuilmPortValue", 7);
  peers::RfbFixtureServer fixture(64, 64);
  // Port 0 lets the system choose a free one, so the real number has to be passed to the session
  // before it connects.
  peers::FramebufferShim shim("127.0.17.40", 0, fixture);
  testsupport::useSessionPort(shim.port());
  view->startVNCConnection({{"h", "127.0.17.40"}});
  platform::CookieStore::shared().setCookie(
      {.name = "a", .value = "b", .domain = "x.test", .expiresDate = 4102444800.0});
  view->loadRequest("http://page.test/");
  view->reload();
  view->stopLoading();
  view->sendActivateTab("3");
  view->sendNewTab("4");
  view->sendCloseTab("5");
  // The server's "pk" is answered with a bare "go", the seventh text expected below.
  command("pk");
  auto commands = [&] {
    std::vector<std::string> texts;
    for (const auto& m : shim.messages()) {
      // Other message types are skipped, so the indexes below count command texts alone.
      if (m.type == 11) texts.push_back(m.data);
    }
    return texts;
  };
  // Drawing starts: the cookies, then "pk".
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return commands().size() >= 9; }, testsupport::kPatience));
  auto texts = commands();
  // The view's calls must arrive in the order they were made. Waiting for nine texts first keeps
  // these fixed indexes in range.
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7),
            (std::vector<std::string>{"gohttp://page.test/", "rl", "st", "at3", "nt4", "ct5", "go"}));
  EXPECT_EQ(texts[7],
            "schost=x.test;path=/;name=a;value=b;issecure=false;httponly=false;issession=false;expiry=4102444800");
  EXPECT_EQ(texts[8], "pk");
}

// A server that reports ever new tab ids gets the bounds of the newer engine: each refused tab
// is closed on the server, and tabs closed at once still count towards all a session may open.
TEST_F(FlashBrowserTest, RemoteTabsStayWithinTheBoundsThatBothEnginesShare) {
  platform::UserDefaults::standard().setInteger("QuilmPortValue", 7);
  peers::RfbFixtureServer fixture(64, 64);
  peers::FramebufferShim shim("127.0.17.41", 0, fixture);
  testsupport::useSessionPort(shim.port());
  view->startVNCConnection({{"h", "127.0.17.41"}});
  // Each call empties the log, so it counts only the tabs announced since the previous call.
  auto opened = [&] {
    auto names = log.take();
    return std::count(names.begin(), names.end(), "addNewTargetPage");
  };
  // Five more than may be open at once, so the last five ids are refused.
  const std::size_t tabs = RemoteTabBound::kMaxOpen + 5;
  for (std::size_t id = 1; id <= tabs; ++id) command("gopage;T;" + std::to_string(id));
  EXPECT_EQ(opened(), long(RemoteTabBound::kMaxOpen));
  EXPECT_EQ(view->currentTabs().size(), RemoteTabBound::kMaxOpen);
  auto sentCommand = [&](const std::string& text) {
    auto messages = shim.messages();
    return std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return m.type == 11 && m.data == text; });
  };
  // Closes are sent in id order, so once the last refused id has arrived the earlier ones have
  // too. That also gives the check for an unwanted close below its meaning.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return sentCommand("ct" + std::to_string(tabs)); },
                                                 testsupport::kPatience));
  EXPECT_TRUE(sentCommand("ct" + std::to_string(RemoteTabBound::kMaxOpen + 1)));
  // The highest id that still fitted must not be closed.
  EXPECT_FALSE(sentCommand("ct" + std::to_string(RemoteTabBound::kMaxOpen)));

  // Loops over a copy, because closing a tab changes the set of current tabs.
  for (const auto& id : std::set<std::string>(view->currentTabs())) view->sendCloseTab(id);
  // Each tab is closed before the next one opens, so the limit on open tabs is not reached and
  // only the limit on all tabs opened can refuse one.
  for (std::size_t id = 1000; id < 1000 + RemoteTabBound::kMaxOpened; ++id) {
    command("gopage;T;" + std::to_string(id));
    view->sendCloseTab(std::to_string(id));
  }
  // The first round already used kMaxOpen of the session's total. Its five refused tabs did not
  // count towards it.
  EXPECT_EQ(opened(), long(RemoteTabBound::kMaxOpened - RemoteTabBound::kMaxOpen));
  EXPECT_TRUE(view->currentTabs().empty());
}

// The browser screen keeps either engine's view behind the remote-browser face and hands it its
// one delegate: this engine's start and end must reach that delegate with the view itself.
TEST_F(FlashBrowserTest, TheDelegateGivenThroughTheRemoteBrowserFaceHearsStartAndEnd) {
  struct Screen : RemoteConnectionDelegate {
    void commandReceivedFromServer(RemoteConnection&, const ServerCommand&) override {}
    void connectionHasTerminatedWithReason(RemoteConnection&, const std::string&) override {}
    void sessionStarted(VNCView& sender) override { heard.push_back({"started", &sender}); }
    void sessionEnded(VNCView& sender) override { heard.push_back({"ended", &sender}); }
    std::vector<std::pair<std::string, VNCView*>> heard;
  } screen;
  // Setting the delegate through the base reference checks that it reaches the same place the
  // engine reports to.
  RemoteBrowserProtocol& face = *view;
  face.setDelegate(&screen);
  view->startedDrawing(unopened);
  view->connectionHasTerminatedWithReason(unopened, std::string("gone"));
  using Heard = std::vector<std::pair<std::string, VNCView*>>;
  EXPECT_EQ(screen.heard, (Heard{{"started", view.get()}, {"ended", view.get()}}));
  // The screen is a local object that is gone before TearDown stops the view, so the view must let
  // go of it here.
  face.setDelegate(nullptr);
  // With no delegate, a further end must be harmless and leave the record at two entries.
  view->connectionHasTerminatedWithReason(unopened, std::string("again"));
  EXPECT_EQ(screen.heard.size(), 2u);
}

}  // namespace
}  // namespace tandor
