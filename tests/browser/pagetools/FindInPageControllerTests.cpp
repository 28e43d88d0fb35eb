// Find in page alone, over a recording find bar view and the platform's alerts: the current match as searches count and
// the step buttons move it, Return in the find field, and the alert that a session tab gets instead. The active tab has
// no page of its own yet (a restored tab gets one when first shown), so the page searched is handed in; a tab that
// shows any other view counts as a session tab.
#include "browser/pagetools/FindInPageController.h"

#include <gtest/gtest.h>

#include "platform/ui/AlertView.h"
#include "tests/browser/RecordingPage.h"

namespace {

using tandor::BrowserObject;

// A page that has `matches` matches of anything and records the scripts it runs.
class CountingPage : public browsertests::RecordingPage {
 public:
  int matches = 0;
  std::vector<std::string> calls;
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override {
    if (script.starts_with("highlightAll(") || script.starts_with("scrollToIndex(")) calls.push_back(script);
    return script == "String(searchTextCount)" ? std::to_string(matches) : std::string();
  }
};

struct RecordingView : tandor::FindBarView {
  void showFindBar() override { ran.push_back("showBar"); }
  void hideFindBar() override { ran.push_back("hideBar"); }
  void dismissBookmarkList() override { ran.push_back("bookmarksClosed"); }
  std::vector<std::string> ran;
};

class FindInPageTest : public ::testing::Test {
 protected:
  FindInPageTest() {
    platform::AlertView::clearShownAlerts();
    tabs.append(blank);
    tabs.activate(blank);
    find.buildSearchBar(*bar, delegate);
  }

  // The titles of the alerts shown since the last look.
  static std::vector<std::string> alertsShown() {
    std::vector<std::string> titles;
    for (const auto& alert : platform::AlertView::shownAlerts()) titles.push_back(alert->title());
    platform::AlertView::clearShownAlerts();
    return titles;
  }

  // Makes the active tab one that streams a session.
  void showSession() {
    auto session = std::make_shared<BrowserObject>();
    session->setBrowser(std::make_shared<CountingPage>());
    tabs.append(session);
    tabs.activate(session);
  }

  tandor::TabsModel tabs;
  RecordingView view;
  tandor::FindInPageController find{tabs, view};
  std::shared_ptr<BrowserObject> blank = std::make_shared<BrowserObject>();
  std::shared_ptr<platform::View> bar = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 44});
  platform::TextFieldDelegate delegate;
  CountingPage page;
};

TEST_F(FindInPageTest, AFirstCountPutsTheMatchOnTheLastOneAndLaterCountsKeepIt) {
  page.matches = 5;
  EXPECT_EQ(find.highlightAllOccurencesOfStringWebViewer("it's", &page), 5);
  EXPECT_EQ(find.searchTextIndex(), 5);
  find.searchTextBackward();
  EXPECT_EQ(find.searchTextIndex(), 4);
  page.matches = 3;
  EXPECT_EQ(find.highlightAllOccurencesOfStringWebViewer("cat", &page), 3);
  EXPECT_EQ(find.searchTextIndex(), 4);
  EXPECT_EQ(find.searchTextCount(), 3);
  // The text reaches the page as a string literal, with the current match.
  EXPECT_EQ(page.calls, (std::vector<std::string>{"highlightAll(\"it's\",-1)", "highlightAll(\"cat\",4)"}));
  // Nothing to search for, or nowhere to search: no count, nothing changed.
  EXPECT_EQ(find.highlightAllOccurencesOfStringWebViewer("", &page), 0);
  EXPECT_EQ(find.highlightAllOccurencesOfStringWebViewer("cat", nullptr), 0);
  EXPECT_EQ(find.searchTextCount(), 3);
}

TEST_F(FindInPageTest, TheStepButtonsFollowTheCurrentMatch) {
  page.matches = 2;
  find.highlightAllOccurencesOfStringWebViewer("x", &page);
  struct Step {
    bool forward;
    int index;
    bool forwardEnabled, backEnabled;
  };
  for (auto step : {Step{true, 1, true, false}, Step{true, 0, false, true}, Step{false, 1, true, false}}) {
    if (step.forward) {
      find.searchTextForward();
    } else {
      find.searchTextBackward();
    }
    EXPECT_EQ(find.searchTextIndex(), step.index);
    EXPECT_EQ(find.searchForwardButton()->isEnabled(), step.forwardEnabled) << step.index;
    EXPECT_EQ(find.searchBackButton()->isEnabled(), step.backEnabled) << step.index;
  }
}

TEST_F(FindInPageTest, ReturnInTheFindFieldStartsANewSearchAndShowsItsCount) {
  platform::TextField other;
  EXPECT_FALSE(find.searchFieldReturned(other));
  EXPECT_TRUE(view.ran.empty());

  page.matches = 4;
  find.highlightAllOccurencesOfStringWebViewer("x", &page);
  find.searchTextField()->setText("x");
  EXPECT_TRUE(find.searchFieldReturned(*find.searchTextField()));
  EXPECT_EQ(find.searchTextIndex(), -1) << "a new search starts again from no match";
  EXPECT_EQ(find.searchcount()->text(), "0 words found.");
  EXPECT_EQ(view.ran, std::vector<std::string>{"bookmarksClosed"});
}

TEST_F(FindInPageTest, OpeningShowsTheBarAndClosingEndsTheEditingAndHidesIt) {
  find.searchText();
  EXPECT_EQ(view.ran, std::vector<std::string>{"showBar"});
  EXPECT_TRUE(find.isOpen());
  EXPECT_TRUE(find.searchTextField()->isFirstResponder());
  find.close();
  EXPECT_FALSE(find.isOpen());
  EXPECT_FALSE(find.searchTextField()->isFirstResponder());
  EXPECT_EQ(view.ran, (std::vector<std::string>{"showBar", "hideBar"}));
}

TEST_F(FindInPageTest, ASessionTabGetsAnAlertAndAnOpenBarCloses) {
  find.searchText();
  view.ran.clear();
  showSession();
  find.searchText();
  EXPECT_EQ(alertsShown(), std::vector<std::string>{"Search Text"});
  EXPECT_EQ(view.ran, std::vector<std::string>{"hideBar"});
  EXPECT_FALSE(find.isOpen());
  view.ran.clear();
  page.matches = 3;
  EXPECT_EQ(find.highlightAllOccurencesOfStringWebViewer("x", &page), 0);
  EXPECT_EQ(alertsShown(), std::vector<std::string>{"Search Text"});
  EXPECT_TRUE(view.ran.empty());
  EXPECT_TRUE(page.calls.empty());
}

}  // namespace
