/*
 * Drives a tab list through activation, moves, removals, saving and loading, and checks its order,
 * the active tab and what the observers hear. The fixture fills a model with tabs a, b and c
 * before it registers a recording observer, so the setup leaves nothing in the log. Tabs tell
 * their own changes, such as a step in the history or the start of a load, through the model for
 * as long as they are in its list.
 */
#include "browser/tabs/TabsModel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "browser/tabs/LoadedTitle.h"
#include "browser/tabs/TabFolderView.h"
#include "tests/browser/tabs/RecordingContentView.h"
#include "tests/support/TempHome.h"

namespace {

using tandor::BrowserObject;
using tandor::TabsModel;

std::shared_ptr<BrowserObject> tabAt(const char* name) {
  return BrowserObject::initWithUrlAndTitle(std::string("http://") + name + ".test/", name);
}

// What the observers heard, in order: "active:<title>@<index>" and "changed".
struct RecordingObserver : tandor::TabsModelObserver {
  // A missing tab is written as "none" and a missing index as "-", so an active tab outside the
  // list reads "active:stray@-".
  void tabsModelActiveTabChanged(const std::shared_ptr<BrowserObject>& tab, std::optional<std::size_t> index) override {
    heard.push_back("active:" + (tab ? tab->webtitle() : std::string("none")) + "@" +
                    (index ? std::to_string(*index) : std::string("-")));
  }
  void tabsModelTabsChanged() override { heard.push_back("changed"); }
  std::vector<std::string> heard;
};

class TabsModelTest : public ::testing::Test {
 protected:
  TabsModelTest() {
    for (const char* name : {"a", "b", "c"}) model.append(tabAt(name));
    model.addObserver(&observer);
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& tab : model.tabs()) out.push_back(tab->webtitle());
    return out;
  }
  TabsModel model;
  RecordingObserver observer;
};

TEST_F(TabsModelTest, ClosingTheActiveTabActivatesTheOneBeforeItOrTheLast) {
  struct Case {
    std::size_t active, closed;
    const char* expectedActive;
  };
  // Closing active b makes a, the tab before it, active. Active a at 0 has none before it, so the
  // last remaining tab, c, follows. Closing a while c is active leaves c active, although its
  // index drops from 2 to 1.
  for (auto c : {Case{1, 1, "a"}, Case{0, 0, "c"}, Case{2, 2, "b"}, Case{2, 0, "c"}}) {
    TabsModel tabs;
    for (const char* name : {"a", "b", "c"}) tabs.append(tabAt(name));
    tabs.activate(tabs.tabs()[c.active]);
    auto closed = tabs.removeAt(c.closed);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs.active()->webtitle(), c.expectedActive) << c.active << " " << c.closed;
  }
  // Index 3 is one past the last of three tabs: null comes back and the list stays whole.
  EXPECT_EQ(model.removeAt(3), nullptr);
  EXPECT_EQ(model.size(), 3u);
}

TEST_F(TabsModelTest, ObserversHearSelectionAndEveryChangeToTheList) {
  model.activate(model.tabs()[1]);
  // The list becomes c, a, b. Active b shifts from 1 to 2, yet the observers hear a plain
  // "changed" and no new "active".
  model.move(2, 0);
  model.move(0, 3);   // outside the list: nothing
  model.removeAt(2);  // b, the active tab: the one before it follows
  EXPECT_EQ(titles(), (std::vector<std::string>{"c", "a"}));
  // Removing the active tab names its successor first and reports the list change after it.
  EXPECT_EQ(observer.heard, (std::vector<std::string>{"active:b@1", "changed", "active:a@1", "changed"}));
  model.removeObserver(&observer);
  model.tabs()[0]->goForward();
  EXPECT_EQ(observer.heard.size(), 4u);
}

// A tab with history a, b, c at `position`, a content view recording its loads.
std::shared_ptr<BrowserObject> tabWithHistoryAt(int position) {
  // Addresses and titles pair up by index. Position 1 (b) can go both ways, while 0 has nothing
  // before it and 2 nothing after it, which the rows of the change table rely on.
  auto tab = std::make_shared<BrowserObject>();
  tab->setBrowserUrlHistory({"http://a.test/", "http://b.test/", "http://c.test/"});
  tab->setBrowserTitleHistory({"a", "b", "c"});
  tab->setCurrentHistoryIndex(position);
  tab->setBrowser(std::make_shared<browsertests::RecordingContentView>());
  return tab;
}

TEST_F(TabsModelTest, AHeldTabTellsEachChangeOnceWhenItIsDoneAndNothingElse) {
  using Act = std::function<void(BrowserObject&)>;
  // One act on a tab that is already in the list. With changes set, exactly one "changed" is
  // expected, however many fields the act touches; otherwise silence.
  struct Case {
    const char* route;
    int position;
    Act act;
    bool changes;
    Act prepare = {};  // before the observers listen
  };
  // Used twice: as an act of its own, and as the preparation that leaves the entry waiting for a
  // title, so that showLoadedTitle has something to fill in.
  const Act typed = [](BrowserObject& t) { t.replaceLocationWithUrl("http://typed.test/"); };
  const Case cases[] = {
      {"back", 1, [](BrowserObject& t) { t.goBack(); }, true},
      {"back at the first entry", 0, [](BrowserObject& t) { t.goBack(); }, false},
      {"forward", 1, [](BrowserObject& t) { t.goForward(); }, true},
      {"forward at the last entry", 2, [](BrowserObject& t) { t.goForward(); }, false},
      {"an entry picked", 0, [](BrowserObject& t) { t.setCurrentHistoryIndex(2); }, true},
      {"an entry outside", 0, [](BrowserObject& t) { t.gotoIndex(7); }, false},
      {"a new visit", 2, [](BrowserObject& t) { t.updateLocationWithUrlAndTitle("http://d.test/", "d"); }, true},
      {"a visit from back in the history", 0,
       [](BrowserObject& t) { t.updateLocationWithUrlAndTitle("http://d.test/", "d"); }, true},
      {"the same page again", 2, [](BrowserObject& t) { t.updateLocationWithUrlAndTitle("http://c.test/", "c"); },
       false},
      {"a typed address", 1, typed, true},
      {"the page's title after a typed address", 1, [](BrowserObject& t) { tandor::showLoadedTitle(t, "Typed"); }, true,
       typed},
      {"a title where the page has one already", 1, [](BrowserObject& t) { tandor::showLoadedTitle(t, "Other"); },
       false},
      {"a load starts", 1, [](BrowserObject& t) { t.setIsLoading(2); }, true},
      {"idle again while idle", 1, [](BrowserObject& t) { t.setIsLoading(0); }, false},
      {"the history cleared", 1, [](BrowserObject& t) { t.clearHistory("http://home.test/"); }, true},
      {"a session view in its place", 1,
       [](BrowserObject& t) { t.setBrowser(std::make_shared<browsertests::RecordingContentView>()); }, true},
      {"marked shown", 1, [](BrowserObject& t) { t.setIsActiveView(true); }, false},
  };
  for (const auto& c : cases) {
    auto tab = tabWithHistoryAt(c.position);
    model.append(tab);
    if (c.prepare) c.prepare(*tab);
    // Drops what the append and the preparation caused, so that the act alone is counted.
    observer.heard.clear();
    c.act(*tab);
    // Comparing the whole log, and not just looking for an entry, also catches a change told
    // twice.
    EXPECT_EQ(observer.heard, c.changes ? std::vector<std::string>{"changed"} : std::vector<std::string>{}) << c.route;
    // The tab was appended behind a, b and c; taking it off again gives the next row the same list
    // of three.
    model.removeAt(model.size() - 1);
  }
}

TEST_F(TabsModelTest, OnlyTheTabsInTheListAreHeard) {
  // Tabs leave a list in three ways here: removed by index, replaced by setTabs, or left over when
  // their model is destroyed. None of them may be heard afterwards.
  auto removed = model.removeAt(0);
  auto replaced = model.tabs()[0];
  auto kept = tabWithHistoryAt(1);
  model.setTabs({kept});
  std::shared_ptr<BrowserObject> outlived = tabWithHistoryAt(1);
  {
    // This model ends with the block while outlived lives on, so the tab's later goBack must not
    // reach back into it.
    TabsModel gone;
    gone.append(outlived);
  }
  observer.heard.clear();
  for (const auto& tab : {removed, replaced, outlived}) tab->goBack();
  EXPECT_TRUE(observer.heard.empty());
  // Position 1 has an entry before it, so this step is a real change and shows that the model
  // still listens to the tab it kept.
  kept->goBack();
  EXPECT_EQ(observer.heard, std::vector<std::string>{"changed"});
}

TEST(TabsModelFile, TabsReadFromTheFileAreHeard) {
  testsupport::TempHome home;
  auto path = home.path() / "webviews.plist";
  TabsModel saved;
  saved.append(tabWithHistoryAt(1));
  ASSERT_TRUE(saved.save(path));
  TabsModel restored;
  ASSERT_TRUE(restored.load(path));
  RecordingObserver observer;
  restored.addObserver(&observer);
  // The position has to come back from the file as well: at entry 0 there would be nothing to go
  // back to and nothing to hear.
  restored.tabs()[0]->goBack();
  EXPECT_EQ(observer.heard, std::vector<std::string>{"changed"});
  // The observer is declared after the model and so destroyed before it; it is taken off the list
  // first.
  restored.removeObserver(&observer);
}

TEST_F(TabsModelTest, TheTabStripFollowsTheSelection) {
  auto strip = std::make_shared<tandor::TabFolderView>();
  // The model is given the strip's bare address and, as a fixture member, outlives this local
  // strip, hence the removeObserver at the end.
  model.addObserver(strip.get());
  model.activate(model.tabs()[2]);
  EXPECT_EQ(strip->tabSelected(), 2);
  EXPECT_EQ(strip->activeBrowserObject(), model.tabs()[2].get());
  // Closing active c at 2 makes b at 1 active, and the strip has to follow without being told
  // directly.
  model.removeAt(2);
  EXPECT_EQ(strip->tabSelected(), 1);
  model.removeObserver(strip.get());
}

TEST_F(TabsModelTest, AnActiveTabOutsideTheListGivesWayToTheFirst) {
  // Nothing has been activated yet, so the first tab answers.
  EXPECT_EQ(model.activeOrFirst(), model.tabs()[0]);
  // activate takes a tab that is not in the list and reports it without an index; activeOrFirst
  // then passes it over and returns a.
  model.activate(tabAt("stray"));
  EXPECT_EQ(observer.heard.back(), "active:stray@-");
  EXPECT_EQ(model.activeOrFirst(), model.tabs()[0]);
}

TEST_F(TabsModelTest, AModeOfOneSlotShowsOnlyTheActiveTab) {
  // All the tabs start as shown, so the result proves that showAroundActive hides the others and
  // does not merely show the active one.
  for (const auto& tab : model.tabs()) tab->setIsActiveView(true);
  model.activate(model.tabs()[1]);
  model.showAroundActive(1);
  std::vector<bool> shown;
  for (const auto& tab : model.tabs()) shown.push_back(tab->isActiveView());
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
}

TEST(TabsModelFile, SavedTabsComeBackInOrderAndAFileWithoutAShownTabShowsItsFirst) {
  testsupport::TempHome home;
  auto path = home.path() / "webviews.plist";
  TabsModel saved;
  for (const char* name : {"a", "b"}) saved.append(tabAt(name));
  ASSERT_TRUE(saved.save(path));
  TabsModel restored;
  ASSERT_TRUE(restored.load(path));
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored.tabs()[0]->weburl(), "http://a.test/");
  EXPECT_EQ(restored.tabs()[1]->webtitle(), "b");
  // Neither tab was marked as shown before saving, so load itself has to mark the first.
  EXPECT_TRUE(restored.tabs()[0]->isActiveView());
  EXPECT_FALSE(restored.tabs()[1]->isActiveView());
}

TEST(TabsModelFile, AMissingBrokenOrEmptyFileChangesNothing) {
  testsupport::TempHome home;
  TabsModel tabs;
  tabs.append(tabAt("kept"));
  EXPECT_FALSE(tabs.load(home.path() / "missing.plist"));
  auto broken = home.path() / "broken.plist";
  // The temporary stream is closed at the end of the statement, so the text is on disk before load
  // reads it.
  std::ofstream(broken) << "not a property list";
  EXPECT_FALSE(tabs.load(broken));
  auto empty = home.path() / "empty.plist";
  // A model without tabs saves successfully, but loading its file counts as a failure, so a list
  // in use is not swapped for an empty one.
  ASSERT_TRUE(TabsModel().save(empty));
  EXPECT_FALSE(tabs.load(empty));
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs.tabs()[0]->webtitle(), "kept");
}

}  // namespace
