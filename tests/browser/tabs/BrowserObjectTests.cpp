#include "browser/tabs/BrowserObject.h"

#include <gtest/gtest.h>

#include "browser/tabs/UIWebViewBrowser.h"
#include "platform/foundation/Clock.h"
#include "tests/browser/tabs/RecordingContentView.h"

namespace {

using tandor::BrowserObject;
using Strings = std::vector<std::string>;

// One report to the update rule: `after` seconds after the previous one.
struct Report {
  double after;
  std::string url;
  std::optional<std::string> title;
};

// One row of the table: a starting history, the reports fed to it and the state expected after the
// last one. The name also becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct UpdateCase {
  const char* name;
  Strings urls;  // the starting history (titles "t" + address), position on `position`
  int position;
  std::vector<Report> reports;
  Strings expectedUrls;
  Strings expectedTitles;
  int expectedPosition;
};

// GoogleTest finds this by argument type and prints the case's name. Without it a failure would
// show the raw bytes of the struct.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class UpdateRuleTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateRuleTest, HistoryAfterReports) {
  const UpdateCase& c = GetParam();
  // Created before the tab so that the times the tab notes come from this clock.
  platform::ManualClock clock;
  BrowserObject tab;
  Strings titles;
  for (const auto& url : c.urls) titles.push_back("t" + url);
  // Addresses, titles and position are set separately, and the titles are built one for each
  // address so that the lists match.
  tab.setBrowserUrlHistory(c.urls);
  tab.setBrowserTitleHistory(titles);
  tab.setCurrentHistoryIndex(c.position);
  for (const auto& report : c.reports) {
    // Time moves before the report, so `after` is the gap to the previous report, or to the start
    // for the first one.
    clock.advanceSeconds(report.after);
    tab.updateLocationWithUrlAndTitle(report.url, report.title);
  }
  EXPECT_EQ(tab.browserUrlHistory(), c.expectedUrls);
  EXPECT_EQ(tab.browserTitleHistory(), c.expectedTitles);
  EXPECT_EQ(tab.currentHistoryIndex(), c.expectedPosition);
}

// Gives "u0" up to "u" followed by count - 1.
Strings numbered(int count) {
  Strings out;
  for (int i = 0; i < count; ++i) out.push_back("u" + std::to_string(i));
  return out;
}

// Builds titles the same way as the test body does, so that expected and starting titles agree.
Strings titled(const Strings& urls) {
  Strings out;
  for (const auto& url : urls) out.push_back("t" + url);
  return out;
}

// Drops the first `from` entries; `from` must not exceed the size.
Strings tail(Strings all, std::size_t from) { return {all.begin() + static_cast<long>(from), all.end()}; }

// A recorded entry can be replaced for two seconds, the limit included: a gap of 2.0 replaces B
// with C, 2.01 appends C. The first report has nothing to replace and appends even at gap 0.
// Retitling does not open the window, so B, half a second after A got its new title, is appended.
// In the step-back case, position 2 of five entries keeps u0 to u2, drops u3 and u4 and puts the
// new entry at 3. The duplicate case first shrinks A, A to one A at 0, then adds B at 1.
INSTANTIATE_TEST_SUITE_P(
    BrowserObject, UpdateRuleTest,
    ::testing::Values(
        UpdateCase{"FirstReportAppends", {"A"}, 0, {{0, "B", "tB"}}, {"A", "B"}, {"tA", "tB"}, 1},
        UpdateCase{
            "SecondWithinWindowReplaces", {"A"}, 0, {{0, "B", "tB"}, {1.5, "C", "tC"}}, {"A", "C"}, {"tA", "tC"}, 1},
        UpdateCase{"ExactlyTwoSecondsStillReplaces",
                   {"A"},
                   0,
                   {{0, "B", "tB"}, {2.0, "C", "tC"}},
                   {"A", "C"},
                   {"tA", "tC"},
                   1},
        UpdateCase{"LaterReportAppends",
                   {"A"},
                   0,
                   {{0, "B", "tB"}, {2.01, "C", "tC"}},
                   {"A", "B", "C"},
                   {"tA", "tB", "tC"},
                   2},
        UpdateCase{"BlankPageOutsideWindowIgnored", {"A"}, 0, {{0, "about:blank", "x"}}, {"A"}, {"tA"}, 0},
        UpdateCase{"BlankPageInsideWindowReplaces",
                   {"A"},
                   0,
                   {{0, "B", "tB"}, {1, "about:blank", "x"}},
                   {"A", "about:blank"},
                   {"tA", "x"},
                   1},
        UpdateCase{
            "EmptyOrMissingTitleRecordsNothing", {"A"}, 0, {{5, "B", ""}, {5, "C", std::nullopt}}, {"A"}, {"tA"}, 0},
        UpdateCase{"SameAddressOnLastEntryOnlyRetitles",
                   {"A"},
                   0,
                   {{5, "A", "new"}, {0.5, "B", "tB"}},
                   {"A", "B"},
                   {"new", "tB"},
                   1},
        UpdateCase{"TwentySixthEntryDropsTheOldest",
                   numbered(25),
                   24,
                   {{5, "new", "tnew"}},
                   [] {
                     // The history holds 25 entries. Adding one to a full list removes u0, which
                     // leaves u1 to u24 and the new one, so the position remains 24.
                     auto u = tail(numbered(25), 1);
                     u.push_back("new");
                     return u;
                   }(),
                   [] {
                     // The titles must lose their first entry together with the addresses, or each
                     // title would belong to the wrong page.
                     auto t = titled(tail(numbered(25), 1));
                     t.push_back("tnew");
                     return t;
                   }(),
                   24},
        UpdateCase{"AfterTwoStepsBackInsertsAndDropsForward",
                   numbered(5),
                   2,
                   {{5, "new", "tnew"}},
                   {"u0", "u1", "u2", "new"},
                   {"tu0", "tu1", "tu2", "tnew"},
                   3},
        UpdateCase{"DuplicateCollapsesBeforeAppending", {"A", "A"}, 1, {{5, "B", "tB"}}, {"A", "B"}, {"tA", "tB"}, 1}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

TEST(BrowserObject, NewTabHoldsOneEntryAndAnswersEmptyOutsideTheHistory) {
  BrowserObject tab("http://a/", "Loading...");
  EXPECT_EQ(tab.weburl(), "http://a/");
  EXPECT_EQ(tab.webtitle(), "Loading...");
  EXPECT_FALSE(tab.canGoBack());
  EXPECT_FALSE(tab.canGoForward());
  // The setter does not clamp. Positions just before and just after the single entry must give
  // empty text instead of reading outside the lists.
  for (int position : {-1, 1}) {
    tab.setCurrentHistoryIndex(position);
    EXPECT_EQ(tab.weburl(), "");
    EXPECT_EQ(tab.webtitle(), "");
  }
}

TEST(BrowserObject, BackAndForwardStopAtTheEndsAndReloadThere) {
  auto view = std::make_shared<browsertests::RecordingContentView>();
  BrowserObject tab;
  tab.setBrowserUrlHistory({"A", "B"});
  tab.setBrowserTitleHistory({"a", "b"});
  tab.setCurrentHistoryIndex(1);
  tab.setBrowser(view);
  // Already at the last entry, so the position stays and the same address is returned and loaded
  // again. The second goBack() does the same at the first entry.
  EXPECT_EQ(tab.goForward(), "B");
  EXPECT_EQ(tab.goBack(), "A");
  EXPECT_EQ(tab.goBack(), "A");
  EXPECT_EQ(tab.goForward(), "B");
  // Only the tab's address is loaded: no web view step that would land in the history again.
  EXPECT_EQ(view->actions, (Strings{"load B", "load A", "load A", "load B"}));
}

TEST(BrowserObject, GotoIndexOutsideTheHistoryLoadsNothing) {
  auto view = std::make_shared<browsertests::RecordingContentView>();
  BrowserObject tab;
  tab.setBrowserUrlHistory({"A", "B", "C"});
  tab.setBrowserTitleHistory({"a", "b", "c"});
  tab.setBrowser(view);
  // The position is checked before anything is loaded. Both -1 and 3, one past the last entry,
  // give no address and leave the view alone.
  EXPECT_EQ(tab.gotoIndex(-1), std::nullopt);
  EXPECT_EQ(tab.gotoIndex(3), std::nullopt);
  EXPECT_TRUE(view->actions.empty());
  EXPECT_EQ(tab.gotoIndex(2), "C");
  EXPECT_EQ(tab.currentHistoryIndex(), 2);
  EXPECT_EQ(view->actions, Strings{"load C"});
}

TEST(BrowserObject, ReplaceExistingLocationTitleTidiesTheCurrentEntry) {
  BrowserObject tab;
  tab.setBrowserUrlHistory({"A", "A"});
  tab.setBrowserTitleHistory({"a", "a"});
  tab.setCurrentHistoryIndex(1);
  tab.replaceExistingLocationTitle();  // entry 1 is never collapsed
  EXPECT_EQ(tab.browserUrlHistory().size(), 2u);

  // Entries 1 and 2 share the address B, so the current one is merged into the one before it and
  // the position drops from 2 to 1. The real title "B" survives, not the placeholder "Loading...".
  tab.setBrowserUrlHistory({"A", "B", "B"});
  tab.setBrowserTitleHistory({"a", "B", "Loading..."});
  tab.setCurrentHistoryIndex(2);
  tab.replaceExistingLocationTitle();
  EXPECT_EQ(tab.browserUrlHistory(), (Strings{"A", "B"}));
  EXPECT_EQ(tab.browserTitleHistory(), (Strings{"a", "B"}));
  EXPECT_EQ(tab.currentHistoryIndex(), 1);
}

TEST(BrowserObject, ClearHistoryAndReplaceLocationStartTheEntryLoading) {
  BrowserObject tab;
  tab.setBrowserUrlHistory({"A", "B"});
  tab.setBrowserTitleHistory({"a", "b"});
  tab.setCurrentHistoryIndex(1);
  // Changes only the entry at the current position and sets its title to the placeholder until a
  // report brings the real one. clearHistory() does the same but leaves that entry as the only
  // one, at position 0.
  tab.replaceLocationWithUrl("C");
  EXPECT_EQ(tab.browserUrlHistory(), (Strings{"A", "C"}));
  EXPECT_EQ(tab.webtitle(), "Loading...");
  tab.clearHistory("H");
  EXPECT_EQ(tab.browserUrlHistory(), Strings{"H"});
  EXPECT_EQ(tab.browserTitleHistory(), Strings{"Loading..."});
  EXPECT_EQ(tab.currentHistoryIndex(), 0);
}

// This rule has no time window: B follows A without delay and is still appended. The first report
// repeats the only entry's address, so it just replaces the title, and the blank page is ignored.
TEST(BrowserObject, OlderUpdateRuleAppendsAndKeepsTheLastTitles) {
  BrowserObject tab("A", "Loading...");
  tab.updateLocationWithUrlOldCopyAndTitle("A", "Page A");
  tab.updateLocationWithUrlOldCopyAndTitle("B", "Page B");
  tab.updateLocationWithUrlOldCopyAndTitle("about:blank", "x");
  EXPECT_EQ(tab.browserUrlHistory(), (Strings{"A", "B"}));
  EXPECT_EQ(tab.browserTitleHistory(), (Strings{"Page A", "Page B"}));
  EXPECT_EQ(tab.activeWeburl(), "B");
  EXPECT_EQ(tab.activeWebtitle(), "Page B");
}

TEST(BrowserObject, FlashModeMeansAContentViewThatShowsNoLocalPage) {
  // A tab without a content view is not in flash mode, nor is one with the plain web view. The
  // recording view stands for a remote one.
  BrowserObject tab("A", "a");
  EXPECT_FALSE(tab.isFlashMode());
  tab.setBrowser(std::make_shared<tandor::UIWebViewBrowser>());
  EXPECT_FALSE(tab.isFlashMode());
  tab.setBrowser(std::make_shared<browsertests::RecordingContentView>());
  EXPECT_TRUE(tab.isFlashMode());
}

TEST(BrowserObject, ReleasedTabStopsItsContentView) {
  // Held by the test as well, so that its log can still be read after the tab is gone. The inner
  // block ends the tab's life, and that alone has to stop the view.
  auto view = std::make_shared<browsertests::RecordingContentView>();
  {
    BrowserObject tab("A", "a");
    tab.setBrowser(view);
  }
  EXPECT_EQ(view->actions, Strings{"stop"});
}

TEST(BrowserObject, CopyHasBothHistoriesAndNothingElse) {
  BrowserObject tab;
  tab.setBrowserUrlHistory({"A", "B"});
  tab.setBrowserTitleHistory({"a", "b"});
  tab.setCurrentHistoryIndex(1);
  tab.setIsActiveView(true);
  tab.setTarget("t");
  auto copy = tab.copy();
  EXPECT_EQ(copy->browserUrlHistory(), tab.browserUrlHistory());
  EXPECT_EQ(copy->browserTitleHistory(), tab.browserTitleHistory());
  // The original stands at 1, but the copy starts at the first entry. It is also not marked as
  // shown and has no target.
  EXPECT_EQ(copy->currentHistoryIndex(), 0);
  EXPECT_FALSE(copy->isActiveView());
  EXPECT_FALSE(copy->target());
}

// --- Archive ------------------------------------------------------------------------------

std::shared_ptr<BrowserObject> decode(const platform::Value& encoded) {
  // Gives null when the archive holds no usable tab, so the result must be tested before use.
  return platform::KeyedUnarchiver::decode<BrowserObject>(encoded);
}

TEST(BrowserObjectArchive, RoundTripKeepsHistoriesPositionAndShownFlag) {
  BrowserObject tab;
  tab.setBrowserUrlHistory({"A", "B", "C"});
  tab.setBrowserTitleHistory({"a", "b", "c"});
  tab.setCurrentHistoryIndex(1);
  tab.setIsActiveView(true);
  tab.setTarget("flashtarget0");
  tab.setIsLoading(2);
  // Goes through the property list form and back, so a value that this form cannot hold would make
  // the test fail.
  auto back = decode(platform::Value::fromPlist(platform::KeyedArchiver::archive(tab).toPlist()).value());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->browserUrlHistory(), tab.browserUrlHistory());
  EXPECT_EQ(back->browserTitleHistory(), tab.browserTitleHistory());
  EXPECT_EQ(back->currentHistoryIndex(), 1);
  EXPECT_TRUE(back->isActiveView());
  // Target and loading state were set above but are not archived, so the decoded tab has their
  // initial values.
  EXPECT_FALSE(back->target());
  EXPECT_EQ(back->isLoading(), 0);
  EXPECT_FALSE(back->browser());
}

// An archive as a plain dictionary, which allows contents that a real tab would not write, and the
// state that decoding should make of it.
struct BrokenCase {
  const char* name;
  platform::Dictionary fields;
  Strings expectedUrls;  // empty: the tab is dropped
  int expectedPosition;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenArchiveTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenArchiveTest, DecodedTabIsChecked) {
  platform::Dictionary encoded = GetParam().fields;
  // The decoder needs the class name to know what to build, so it is added here once and the cases
  // list only the tab's own fields.
  encoded[platform::KeyedArchiver::classKey] = "BrowserObject";
  auto tab = decode(platform::Value(encoded));
  // An empty expectation means that no tab comes back, so the test has to end before the pointer
  // is used.
  if (GetParam().expectedUrls.empty()) {
    EXPECT_FALSE(tab);
    return;
  }
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->browserUrlHistory(), GetParam().expectedUrls);
  // Checked in each surviving case, because one position is used to read both lists.
  EXPECT_EQ(tab->browserTitleHistory().size(), tab->browserUrlHistory().size());
  EXPECT_EQ(tab->currentHistoryIndex(), GetParam().expectedPosition);
}

// Takes values instead of strings so that a case can put a number among the texts.
platform::Value texts(std::initializer_list<platform::Value> values) {
  return platform::Value(platform::Array(values));
}

// Three addresses with two titles are cut to two entries, and position 2 is then moved to the last
// one, 1. The number 5 ends the history before it, so only A is left, and the missing position
// counts as 0. A position of -4 also becomes 0. If no pair of address and title remains, there is
// no tab.
INSTANTIATE_TEST_SUITE_P(
    BrowserObjectArchive, BrokenArchiveTest,
    ::testing::Values(BrokenCase{"UnequalHistoriesAreCut",
                                 {{"url", texts({"A", "B", "C"})}, {"title", texts({"a", "b"})}, {"web_position", 2}},
                                 {"A", "B"},
                                 1},
                      BrokenCase{"NonTextEntriesEndTheHistory",
                                 {{"url", texts({"A", 5, "C"})}, {"title", texts({"a", "b", "c"})}},
                                 {"A"},
                                 0},
                      BrokenCase{"NegativePositionIsClamped",
                                 {{"url", texts({"A", "B"})}, {"title", texts({"a", "b"})}, {"web_position", -4}},
                                 {"A", "B"},
                                 0},
                      BrokenCase{"MissingTitlesDropTheTab", {{"url", texts({"A"})}}, {}, 0},
                      BrokenCase{"HistoriesOfTheWrongTypeDropTheTab", {{"url", "A"}, {"title", "a"}}, {}, 0},
                      BrokenCase{"EmptyHistoriesDropTheTab", {{"url", texts({})}, {"title", texts({})}}, {}, 0}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

}  // namespace
