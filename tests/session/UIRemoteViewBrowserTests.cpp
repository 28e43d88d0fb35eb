// The browser face of a session: the server's browser commands as the browser's notifications
// and cookies, the loading state, tabs, and the messages the face sends.
#include <gtest/gtest.h>

#include "platform/net/CookieStore.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Pasteboard.h"
#include "tests/session/SessionViewFixture.h"
#include "tests/support/SessionPort.h"

using namespace tandor;
using namespace sessiontest;

namespace {

// Runs a session view against a scripted loopback server and checks both directions: what the
// server's commands do to the view, and which commands the view's own calls send. NotificationLog
// gathers what the view posts into one list of PostedNotification, which a test compares with an
// expected sequence or counts by name. Each test points the session port at its server before
// starting the view, because startAgainst passes only the address. Traffic is asynchronous, so
// results are awaited with runUntil before they are compared.
struct PostedNotification {
  std::string name;
  std::vector<std::string> location;  // "browserLocation", when given
  bool operator==(const PostedNotification&) const = default;
};

class NotificationLog {
 public:
  // The handlers keep a pointer to this log, so it has to stay where it was built while they can
  // run.
  explicit NotificationLog(const void* object) {
    for (const char* name : {"updateUI", "addNewTargetPage", "updateTargetPage", "fullScreenSwitch"}) {
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, object, [this](const platform::Notification& n) {
            // A notification without "browserLocation" is logged with an empty location, which is
            // how updateUI and fullScreenSwitch appear in the expected list.
            PostedNotification posted{n.name, {}};
            auto location = n.userInfo.find("browserLocation");
            if (location != n.userInfo.end()) {
              for (const auto& part : location->second.array()) posted.location.push_back(part.string());
            }
            // The four names share one list, so the order between different kinds of notification
            // can be checked too.
            entries.push_back(posted);
          }));
    }
  }
  std::vector<PostedNotification> entries;

 private:
  std::vector<platform::ObserverToken> tokens_;
};

}  // namespace

TEST_F(SessionViewTest, ServerBrowserCommandsBecomeNotificationsCookiesAndState) {
  peers::RenderingServer server("127.0.8.60", 0);
  testsupport::useSessionPort(server.port());
  makeView();
  NotificationLog log(static_cast<const void*>(view.get()));
  // Hidden first, so that the later isHidden check shows that the exchange brought the view back.
  view->setHidden(true);
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].header; }));
  EXPECT_FALSE(view->isLoading());

  // The first address holds a semicolon itself: "a;b=1;T;5" has to yield "a;b=1", "T" and "5". The
  // second command gives no tab id.
  server.play(peers::ServerScript()
                  .command("goa;b=1;T;5")
                  .command("gohttp://x.test/;Title")
                  .command("goc;U;5")
                  .command("ld")
                  .command("ck.example.test;/p;n;v;true;false;false;12")
                  .command("fstrue")
                  .command("mghello there"));
  // Six of the seven commands reach the delegate. "mg" does not, so its alert is awaited
  // separately.
  ASSERT_TRUE(runUntil([&] { return server.scriptsDone() && delegate.commands.size() == 6; }));
  ASSERT_TRUE(runUntil([&] { return platform::AlertView::lastShownAlert() != nullptr; }));
  EXPECT_FALSE(view->isHidden());
  EXPECT_TRUE(view->isLoading());
  // A tab id seen for the first time adds a page and then updates it; "goc;U;5" reuses id 5 and
  // only updates. The command without an id is reported under "0" and adds no page.
  std::vector<PostedNotification> expected = {
      {"updateUI", {}},
      {"addNewTargetPage", {"a;b=1", "T", "5"}},
      {"updateTargetPage", {"a;b=1", "T", "5"}},
      {"updateUI", {}},
      {"updateTargetPage", {"http://x.test/", "Title", "0"}},
      {"updateUI", {}},
      {"updateTargetPage", {"c", "U", "5"}},
      {"fullScreenSwitch", {}},
  };
  EXPECT_EQ(log.entries, expected);

  auto cookies = platform::CookieStore::shared().cookies();
  ASSERT_EQ(cookies.size(), 1u);
  // The command carried ".example.test"; the leading dot is not stored.
  EXPECT_EQ(cookies[0].domain, "example.test");
  EXPECT_EQ(cookies[0].path, "/p");
  EXPECT_EQ(cookies[0].name, "n");
  EXPECT_EQ(cookies[0].value, "v");
  EXPECT_TRUE(cookies[0].secure);
  ASSERT_TRUE(cookies[0].expiresDate);
  EXPECT_NEAR(*cookies[0].expiresDate, UIRemoteViewBrowser::kCookieEndOfLife, 1.0);

  auto alert = platform::AlertView::lastShownAlert();
  EXPECT_EQ(alert->title(), "Message from server");
  EXPECT_EQ(alert->message(), "hello there");

  // A closed remote tab is ignored from then on; "sp" ends the loading state.
  log.entries.clear();
  view->sendCloseTab("5");
  server.play(peers::ServerScript().command("goa;T;5").command("sp"));
  // The six earlier commands plus these two: the "go" for the closed tab still reaches the
  // delegate, so the count proves it was handled before the log is found empty.
  ASSERT_TRUE(runUntil([&] { return delegate.commands.size() == 8; }));
  EXPECT_TRUE(log.entries.empty());
  EXPECT_FALSE(view->isLoading());
  EXPECT_TRUE(sent(server, "ct5"));
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("document.title"), "0");
}

TEST_F(SessionViewTest, NavigationTabsAndTheClipboardGoOutAsCommands) {
  peers::RenderingServer server("127.0.8.61", 0);
  testsupport::useSessionPort(server.port());
  makeView();
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].header; }));
  platform::Pasteboard::general().setString("clip");
  view->loadRequest("http://a.test/");
  view->reload();
  view->stopLoading();
  view->sendActivateTab("3");
  view->sendNewTab("4");
  view->enterBackground();
  view->videoActive();    // the first layout sends the clipboard
  view->sendClipboard();  // the same text is not sent twice
  platform::NotificationCenter::defaultCenter().post("streamingQualityChanged");
  // The quality command is triggered last on purpose of order: a second "cbclip" would take the
  // eighth place and fail the comparison.
  std::vector<std::string> expected = {
      "gohttp://a.test/", "rl", "st", "at3", "nt4", "rc", "cbclip", "mp" + RemoteConnection::getMovieProfile()};
  ASSERT_TRUE(runUntil([&] { return commandsSent(server).size() == expected.size(); }));
  EXPECT_EQ(commandsSent(server), expected);
  EXPECT_EQ(view->clipboardString(), "clip");
}

TEST_F(SessionViewTest, TheServersClipboardCommandFillsThePasteboard) {
  peers::RenderingServer server("127.0.8.62", 0);
  testsupport::useSessionPort(server.port());
  // Played before the view connects, so the text has to reach a session that opens later.
  server.play(peers::ServerScript().command("cbfrom the server"));
  makeView();
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return platform::Pasteboard::general().string() == "from the server"; }));
  EXPECT_FALSE(view->clipboardString()) << "the server's text is not taken as sent";
}

TEST_F(SessionViewTest, RemoteTabsAndServerMessagesStayFewWhateverTheServerSends) {
  peers::RenderingServer server("127.0.8.91", 0);
  testsupport::useSessionPort(server.port());
  makeView();
  NotificationLog log(static_cast<const void*>(view.get()));
  startAgainst(server);
  // Ten tabs more than may be open at once, so the ids above kMaxRemoteTabs have to be turned
  // away.
  const int tabs = static_cast<int>(UIRemoteViewBrowser::kMaxRemoteTabs) + 10, messages = 10;
  peers::ServerScript script;
  for (int id = 1; id <= tabs; ++id) script.command("gopage" + std::to_string(id) + ";T;" + std::to_string(id));
  for (int i = 0; i < messages; ++i) script.command("mgmessage " + std::to_string(i));
  server.play(script);
  ASSERT_TRUE(runUntil([&] { return server.scriptsDone() && delegate.commands.size() == std::size_t(tabs); }));
  ASSERT_TRUE(runUntil([&] { return sent(server, "ct" + std::to_string(tabs)); })) << "tabs beyond are closed";

  EXPECT_EQ(view->currentTabs().size(), UIRemoteViewBrowser::kMaxRemoteTabs);
  auto opened = std::count_if(log.entries.begin(), log.entries.end(),
                              [](const auto& entry) { return entry.name == "addNewTargetPage"; });
  EXPECT_EQ(opened, long(UIRemoteViewBrowser::kMaxRemoteTabs));
  // The id equal to the limit is the last that fits, so it must not have been closed.
  EXPECT_FALSE(sent(server, "ct" + std::to_string(UIRemoteViewBrowser::kMaxRemoteTabs)));

  // Tabs closed as soon as they open still count towards all that a session may open.
  log.entries.clear();
  // Loops over a copy, because sendCloseTab takes ids out of the open set.
  for (const auto& id : std::set<std::string>(view->currentTabs())) view->sendCloseTab(id);
  // Every round needs a new id, since a closed one is ignored.
  for (std::size_t id = 1000; id < 1000 + UIRemoteViewBrowser::kMaxRemoteTabsOpened; ++id) {
    // Handed straight to the view without the network, so each tab is open before the next line
    // closes it.
    view->commandReceivedFromServer(*view, ServerCommand::match("gopage;T;" + std::to_string(id)));
    view->sendCloseTab(std::to_string(id));
  }
  opened = std::count_if(log.entries.begin(), log.entries.end(),
                         [](const auto& entry) { return entry.name == "addNewTargetPage"; });
  // The tabs opened earlier use up part of the total, but the ten turned away do not. With limits
  // of, say, 5 open and 20 in all, 15 more would open here.
  EXPECT_EQ(opened, long(UIRemoteViewBrowser::kMaxRemoteTabsOpened - UIRemoteViewBrowser::kMaxRemoteTabs));
  EXPECT_TRUE(view->currentTabs().empty());

  auto visible = platform::AlertView::visibleAlerts();
  EXPECT_EQ(visible.size(), RemoteConnection::kMaxServerMessages);
  // Once one is answered, the next message shows again.
  visible.front()->answer(-1);
  server.play(peers::ServerScript().command("mgafter"));
  ASSERT_TRUE(runUntil([&] { return platform::AlertView::lastShownAlert()->message() == "after"; }));
}
