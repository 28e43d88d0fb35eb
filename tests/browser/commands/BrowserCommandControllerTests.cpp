#include "browser/commands/BrowserCommandController.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/Button.h"

namespace {

using tandor::BrowserCommand;
using tandor::BrowserObject;

// Records each operation the commands run, by name.
struct RecordingTarget : tandor::BrowserCommandTarget {
  void backbuttonPressed() override { ran.push_back("back"); }
  void showBackButtonHistory() override { ran.push_back("backHistory"); }
  void backButtonReleasedElsewhere() override { ran.push_back("backReleased"); }
  void forwardbuttonPressed() override { ran.push_back("forward"); }
  void refreshButtonPressed() override { ran.push_back("reload"); }
  void stopButtonPressed() override { ran.push_back("stop"); }
  void addNewWebPage() override { ran.push_back("newTab"); }
  void addNewWebPageButtonPressed() override { ran.push_back("bookmarks"); }
  void displaySettingsButtonPressed() override { ran.push_back("settings"); }
  void displayActiveWebPageButtonPressed(bool show) override { ran.push_back(show ? "webPages" : "webPagesClosed"); }
  void urlTogglePressed() override { ran.push_back("addressToggle"); }
  void fullScreenMode() override { ran.push_back("fullScreen"); }
  void normalScreenMode() override { ran.push_back("normalScreen"); }
  void showDownloadManager() override { ran.push_back("downloads"); }
  void startFlashSession() override { ran.push_back("startSession"); }
  void stopFlashSession() override { ran.push_back("stopSession"); }
  void keyboardToolbarButtonPressed() override { ran.push_back("keyboard"); }
  void mouseModeTogglePressed() override { ran.push_back("mouseModeToggle"); }
  void mouseModePressed() override { ran.push_back("mouseMode"); }
  std::vector<std::string> ran;
};

// A tab with history a, b, c at position `position`.
std::shared_ptr<BrowserObject> tabAt(int position) {
  auto tab = std::make_shared<BrowserObject>();
  tab->setBrowserUrlHistory({"http://a.test/", "http://b.test/", "http://c.test/"});
  tab->setBrowserTitleHistory({"a", "b", "c"});
  tab->setCurrentHistoryIndex(position);
  return tab;
}

class BrowserCommandsTest : public ::testing::Test {
 protected:
  tandor::TabsModel tabs;
  RecordingTarget target;
  tandor::BrowserCommandController commands{tabs, target};
  std::shared_ptr<platform::Button> back = std::make_shared<platform::Button>();
  std::shared_ptr<platform::Button> fullScreenBack = std::make_shared<platform::Button>();
  std::shared_ptr<platform::Button> forward = std::make_shared<platform::Button>();
};

TEST_F(BrowserCommandsTest, BackAndForwardFollowTheActiveTabsHistory) {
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

TEST_F(BrowserCommandsTest, ADisabledCommandDoesNothing) {
  auto tab = tabAt(2);
  tabs.append(tab);
  tabs.activate(tab);
  commands.wire({{back, platform::ControlEventTouchDown, BrowserCommand::BackHold},
                 {forward, platform::ControlEventTouchUpInside, BrowserCommand::Forward},
                 {nullptr, platform::ControlEventTouchUpInside, BrowserCommand::Reload}});
  forward->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  commands.execute(BrowserCommand::Back);
  back->sendActionsForControlEvents(platform::ControlEventTouchDown);
  EXPECT_EQ(target.ran, (std::vector<std::string>{"back", "backHistory"}));
}

TEST_F(BrowserCommandsTest, EveryOtherCommandRunsItsOperation) {
  using C = BrowserCommand;
  const std::pair<C, const char*> table[] = {
      {C::BackReleasedElsewhere, "backReleased"}, {C::Reload, "reload"},
      {C::Stop, "stop"},                          {C::NewTab, "newTab"},
      {C::Bookmarks, "bookmarks"},                {C::Settings, "settings"},
      {C::WebPages, "webPages"},                  {C::AddressToggle, "addressToggle"},
      {C::FullScreen, "fullScreen"},              {C::NormalScreen, "normalScreen"},
      {C::Downloads, "downloads"},                {C::StartSession, "startSession"},
      {C::StopSession, "stopSession"},            {C::SessionKeyboard, "keyboard"},
      {C::MouseModeToggle, "mouseModeToggle"},    {C::MouseMode, "mouseMode"},
  };
  for (auto [command, name] : table) {
    target.ran.clear();
    EXPECT_TRUE(commands.isEnabled(command)) << name;
    commands.execute(command);
    EXPECT_EQ(target.ran, std::vector<std::string>{name});
  }
}

}  // namespace
