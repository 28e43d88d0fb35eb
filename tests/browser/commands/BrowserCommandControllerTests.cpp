/*
 * Checks which party a browser command reaches and when its buttons may be pressed. A command
 * enters by execute() or by a wired button's control event; the controller then works on the
 * active tab, the address bar, the session hand-over or the screen. The views here write down what
 * they are asked: a page in its actions, the screen in target.ran, the session in sent, so an
 * empty list shows that a command did not go that way. The tabs model is shared by controller,
 * address bar and hand-over, and bound buttons follow it without being asked.
 */
#include "browser/commands/BrowserCommandController.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/SharedNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "tests/browser/sessionhandover/RecordingSession.h"
#include "tests/browser/tabs/RecordingContentView.h"
#include "tests/support/TempHome.h"

namespace {

using tandor::BrowserCommand;
using tandor::BrowserObject;

// Records each piece of view work the commands ask of the screen, by name.
struct RecordingView : tandor::BrowserCommandView {
  void addNewWebPage() override { ran.push_back("newTab"); }
  void addNewWebPageButtonPressed() override { ran.push_back("bookmarks"); }
  void displaySettingsButtonPressed() override { ran.push_back("settings"); }
  void displayActiveWebPageButtonPressed(bool show) override { ran.push_back(show ? "webPages" : "webPagesClosed"); }
  void urlTogglePressed() override { ran.push_back("addressToggle"); }
  void fullScreenMode() override { ran.push_back("fullScreen"); }
  void normalScreenMode() override { ran.push_back("normalScreen"); }
  void keyboardToolbarButtonPressed() override { ran.push_back("keyboard"); }
  int chosenMouseMode() const override { return chosenMode; }
  // The returned mode is what MouseModeToggle then gives to the session.
  int showNextMouseMode() override {
    ran.push_back("nextMouseMode");
    return nextMode;
  }
  int chosenMode = 0, nextMode = 0;
  std::vector<std::string> ran;
};

// The screen's views as the address bar sees them: the Back history's list is recorded as shown.
struct ListRecordingView : tandor::AddressBarView {
  platform::View* screenView() override { return screen.get(); }
  void placeSuggestionList() override {}
  void showListOverScreen(std::shared_ptr<tandor::ListController>) override { backHistoryShown = true; }
  void closeFindBar() override {}
  void dismissBookmarkList() override {}
  void redrawCurrentView() override {}
  std::shared_ptr<platform::View> screen = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 480});
  bool backHistoryShown = false;
};

// A tab with history a, b, c at position `position`.
std::shared_ptr<BrowserObject> tabAt(int position) {
  // Index 0 is the oldest entry, a, so at 0 there is nothing to go back to and at 2 nothing to go
  // forward to. The lists come first and the index last, when there are entries for it to point
  // at. No page is attached.
  auto tab = std::make_shared<BrowserObject>();
  tab->setBrowserUrlHistory({"http://a.test/", "http://b.test/", "http://c.test/"});
  tab->setBrowserTitleHistory({"a", "b", "c"});
  tab->setCurrentHistoryIndex(position);
  return tab;
}

class BrowserCommandsTest : public ::testing::Test {
 protected:
  BrowserCommandsTest() { platform::RunLoop::main(); }
  // Runs before the members are destroyed, so what is still queued on the main loop finds them
  // alive.
  ~BrowserCommandsTest() override { platform::RunLoop::main().poll(); }

  // Makes a tab at `position` with a recording page the only and active tab.
  std::shared_ptr<browsertests::RecordingContentView> activeTabAt(int position) {
    // The page is in place before the tab becomes active. setTabs replaces the tab of an earlier
    // call, and a new page starts with no actions, so a loop can call this for each case.
    auto page = std::make_shared<browsertests::RecordingContentView>();
    tab = tabAt(position);
    tab->setBrowser(page);
    tabs.setTabs({tab});
    tabs.activate(tab);
    return page;
  }

  testsupport::TempHome home;
  tandor::BrowserModel model;
  // Declaration order matters from here on: the controllers take references to members above them,
  // and commands, which needs tabs, address bar, hand-over and target, follows those four.
  tandor::TabsModel& tabs = model.tabs();
  ListRecordingView host;
  tandor::AddressBarController addressBar{model, host};
  RecordingView target;
  browsertests::RecordingScreen sessionScreen{tabs};
  browsertests::Log sent;
  // Weak, so that the fixture does not keep the session view alive; lock() gives null once nothing
  // else holds it.
  std::weak_ptr<browsertests::RecordingSessionView> sessionView;
  std::shared_ptr<tandor::RemoteSessionHandover> handover =
      std::make_shared<tandor::RemoteSessionHandover>(tabs, sessionScreen, [this](platform::Rect frame) {
        auto view = std::make_shared<browsertests::RecordingSessionView>(frame, sent);
        sessionView = view;
        return view;
      });
  tandor::BrowserCommandController commands{tabs, addressBar, *handover, target};
  std::shared_ptr<BrowserObject> tab;
  std::shared_ptr<platform::Button> back = std::make_shared<platform::Button>();
  std::shared_ptr<platform::Button> fullScreenBack = std::make_shared<platform::Button>();
  std::shared_ptr<platform::Button> forward = std::make_shared<platform::Button>();
};

TEST_F(BrowserCommandsTest, BackAndForwardFollowTheActiveTabsHistory) {
  // Back drives two buttons, and both must follow the tab alike. Binding sets the state at once,
  // here before there is a tab.
  commands.bind(BrowserCommand::Back, {back, fullScreenBack});
  commands.bind(BrowserCommand::Forward, {forward});
  // No tab at all: nothing to step to.
  EXPECT_FALSE(back->isEnabled());
  EXPECT_FALSE(forward->isEnabled());
  struct Case {
    int position;
    bool back, forward;
  };
  for (auto c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
    auto tab = tabAt(c.position);
    tabs.append(tab);
    tabs.activate(tab);
    EXPECT_EQ(back->isEnabled(), c.back) << c.position;
    EXPECT_EQ(fullScreenBack->isEnabled(), c.back) << c.position;
    EXPECT_EQ(forward->isEnabled(), c.forward) << c.position;
    EXPECT_EQ(commands.isEnabled(BrowserCommand::BackHold), c.back);
  }
}

TEST_F(BrowserCommandsTest, TheActiveTabsOwnChangesReachTheButtons) {
  struct Case {
    const char* route;
    int position;
    std::function<void(BrowserObject&)> change;
    bool back, forward;
  };
  // Each change is made after the tab is active, so the buttons must follow the tab itself. The
  // visit starts at a: d takes the place of b and c, the history is a, d at index 1, and only Back
  // is left. Clearing leaves no entry on either side.
  const Case cases[] = {
      {"back", 2, [](BrowserObject& t) { t.goBack(); }, true, true},
      {"back to the first entry", 1, [](BrowserObject& t) { t.goBack(); }, false, true},
      {"forward to the last entry", 1, [](BrowserObject& t) { t.goForward(); }, true, false},
      {"an entry of the Back history", 2, [](BrowserObject& t) { t.setCurrentHistoryIndex(0); }, false, true},
      {"a visit from back in the history", 0,
       [](BrowserObject& t) { t.updateLocationWithUrlAndTitle("http://d.test/", "d"); }, true, false},
      {"the history cleared", 1, [](BrowserObject& t) { t.clearHistory("http://home.test/"); }, false, false},
  };
  commands.bind(BrowserCommand::Back, {back});
  commands.bind(BrowserCommand::Forward, {forward});
  for (const auto& c : cases) {
    auto tab = tabAt(c.position);
    tabs.setTabs({tab});
    tabs.activate(tab);
    c.change(*tab);
    EXPECT_EQ(back->isEnabled(), c.back) << c.route;
    EXPECT_EQ(forward->isEnabled(), c.forward) << c.route;
  }
}

// The commands that act on the active tab itself: what its page is asked to do, and where the
// tab stands after.
TEST_F(BrowserCommandsTest, TheTabCommandsActOnTheActiveTab) {
  using C = BrowserCommand;
  struct Case {
    C command;
    int position;
    std::vector<std::string> pageAsked;
    int positionAfter;
  };
  // Back from 2 lands on 1 and loads b, one load for one step. At either end execute() must refuse
  // by itself, since no button stands between a direct call and the tab.
  const Case cases[] = {
      {C::Back, 2, {"load http://b.test/"}, 1},
      {C::Back, 0, {}, 0},  // disabled: nothing
      {C::Forward, 0, {"load http://b.test/"}, 1},
      {C::Forward, 2, {}, 2},
      {C::Reload, 1, {"reload"}, 1},  // a page other than the web view's: a session's
      {C::Stop, 1, {"stop"}, 1},
  };
  for (const auto& c : cases) {
    auto page = activeTabAt(c.position);
    commands.execute(c.command);
    EXPECT_EQ(page->actions, c.pageAsked) << static_cast<int>(c.command) << " at " << c.position;
    EXPECT_EQ(tab->currentHistoryIndex(), c.positionAfter) << static_cast<int>(c.command) << " at " << c.position;
  }
  EXPECT_TRUE(target.ran.empty());
}

TEST_F(BrowserCommandsTest, StopNamesTheStoppedTabByItsAddressAndASessionReloadsAsLoading) {
  auto page = activeTabAt(1);
  tab->replaceLocationWithUrl("http://typed.test/");
  ASSERT_EQ(tab->webtitle(), "Loading...");
  commands.execute(BrowserCommand::Stop);
  EXPECT_EQ(tab->webtitle(), "http://typed.test/");
  commands.execute(BrowserCommand::Reload);
  EXPECT_EQ(page->actions, (std::vector<std::string>{"stop", "reload"}));
  EXPECT_EQ(tab->isLoading(), 1);
}

// Back held for a second offers the tab's history, and the release that ends that hold steps
// nowhere; a release before then steps back, and a release off the button only ends the hold.
TEST_F(BrowserCommandsTest, BackHeldOffersTheHistoryInsteadOfAStep) {
  // The idiom is one setting for the whole process, so it is put back at the end.
  const auto idiom = platform::Device::idiom();
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);  // the history as a list screen
  auto page = activeTabAt(2);
  // Back takes three events of one button: the press starts the hold timer, a release inside
  // steps, a release outside cancels. The entry without a button must be passed over.
  commands.wire({{back, platform::ControlEventTouchDown, BrowserCommand::BackHold},
                 {back, platform::ControlEventTouchUpInside, BrowserCommand::Back},
                 {back, platform::ControlEventTouchUpOutside, BrowserCommand::BackReleasedElsewhere},
                 {nullptr, platform::ControlEventTouchUpInside, BrowserCommand::Reload}});
  platform::ManualClock clock;
  back->sendActionsForControlEvents(platform::ControlEventTouchDown);
  ASSERT_TRUE(addressBar.backButtonTimer().isActive());
  clock.advanceSeconds(tandor::kBackButtonHoldSeconds);
  EXPECT_TRUE(host.backHistoryShown);
  // The hold has already run out and shown the list, so this release is swallowed and the index
  // stays at 2.
  back->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  EXPECT_EQ(tab->currentHistoryIndex(), 2);

  back->sendActionsForControlEvents(platform::ControlEventTouchDown);
  back->sendActionsForControlEvents(platform::ControlEventTouchUpOutside);
  EXPECT_FALSE(addressBar.backButtonTimer().isActive());
  back->sendActionsForControlEvents(platform::ControlEventTouchDown);
  // Half the hold is too short for the list, so the release steps from 2 to 1. It also shows that
  // the swallowing ended with the first hold.
  clock.advanceSeconds(tandor::kBackButtonHoldSeconds / 2);
  back->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  EXPECT_EQ(tab->currentHistoryIndex(), 1);
  EXPECT_EQ(page->actions, std::vector<std::string>{"load http://b.test/"});
  EXPECT_TRUE(target.ran.empty());
  platform::Device::setIdiom(idiom);
}

TEST_F(BrowserCommandsTest, TheViewCommandsLeaveTheirViewWorkToTheScreen) {
  using C = BrowserCommand;
  const std::pair<C, const char*> table[] = {
      {C::NewTab, "newTab"},
      {C::Bookmarks, "bookmarks"},
      {C::Settings, "settings"},
      {C::WebPages, "webPages"},
      {C::AddressToggle, "addressToggle"},
      {C::FullScreen, "fullScreen"},
      {C::NormalScreen, "normalScreen"},
      {C::SessionKeyboard, "keyboard"},
      {C::MouseModeToggle, "nextMouseMode"},
  };
  // No tab is open here, so these commands must be enabled without one. Comparing the whole list
  // catches a second call as well; webPages rather than webPagesClosed means the list was asked to
  // open.
  for (auto [command, name] : table) {
    target.ran.clear();
    EXPECT_TRUE(commands.isEnabled(command)) << name;
    commands.execute(command);
    EXPECT_EQ(target.ran, std::vector<std::string>{name});
  }
}

TEST_F(BrowserCommandsTest, DownloadsAsksForTheDownloadManagerWithoutTheScreen) {
  bool asked = false;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      tandor::kShowDownloadManagerNotification, [&](const platform::Notification&) { asked = true; });
  commands.execute(BrowserCommand::Downloads);
  // Read straight after execute(), so the notification has to arrive within the call and not on a
  // later turn of the run loop.
  EXPECT_TRUE(asked);
  EXPECT_TRUE(target.ran.empty());
}

// The session commands act on the hand-over itself, and the mouse modes on the session that the
// active tab shows: a tab back on its page takes no mode.
TEST_F(BrowserCommandsTest, TheSessionCommandsActOnTheHandOverAndTheActiveTabsSession) {
  tab = BrowserObject::initWithUrlAndTitle("http://plugin.test/movie", "Movie");
  sessionScreen.initBrowserObjectWithWebViewAndAlwaysReload(*tab, true);
  tab->setIsActiveView(true);
  tabs.setTabs({tab});
  tabs.activate(tab);

  commands.execute(BrowserCommand::StartSession);
  // From here the test holds the session view itself, so its mode can be read after the session
  // leaves the tab.
  auto session = sessionView.lock();
  ASSERT_TRUE(session);
  EXPECT_EQ(tab->browser(), handover->theView());
  EXPECT_EQ(sent, browsertests::Log{"connect"});

  target.chosenMode = 2;
  // MouseMode takes the mode the screen has chosen, 2; the toggle below takes the one the screen
  // moves on to, 1.
  commands.execute(BrowserCommand::MouseMode);
  EXPECT_EQ(session->mouseMode(), 2);
  target.nextMode = 1;
  commands.execute(BrowserCommand::MouseModeToggle);
  EXPECT_EQ(session->mouseMode(), 1);

  commands.execute(BrowserCommand::StopSession);
  EXPECT_NE(tab->browser(), handover->theView());
  EXPECT_FALSE(tab->isFlashMode());
  EXPECT_TRUE(handover->flashTimer().isActive()) << "the session is parked";
  target.chosenMode = 2;
  commands.execute(BrowserCommand::MouseMode);
  // Still 1 from the toggle: the chosen 2 did not reach a session that the active tab no longer
  // shows.
  EXPECT_EQ(session->mouseMode(), 1);
}

}  // namespace
