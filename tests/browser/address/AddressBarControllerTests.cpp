// The address bar alone, over the browser's model and a recording view, on the manual clock:
// what Return loads for a typed text, the typing pause and the history's suggestions, the Back
// button's hold, and a row picked from the lists. Fields other than the address field are left
// to the screen.
#include "browser/address/AddressBarController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "tests/browser/RecordingPage.h"
#include "tests/peers/SuggestionFeed.h"
#include "tests/support/TempHome.h"

namespace {

using tandor::BrowserObject;
using tandor::WebLocationObject;

using browsertests::RecordingPage;

// The screen as the address bar sees it; its operations are recorded by name.
struct RecordingView : tandor::AddressBarView {
  platform::View* screenView() override { return screen.get(); }
  void placeSuggestionList() override { ran.push_back("placeList"); }
  void showListOverScreen(std::shared_ptr<tandor::ListController> list) override {
    ran.push_back("listOverScreen");
    shownList = std::move(list);
  }
  void closeFindBar() override {
    if (findBoxOpen) ran.push_back("closeFindBox");
  }
  void dismissBookmarkList() override { ran.push_back("bookmarksClosed"); }
  void redrawCurrentView() override { ran.push_back("redraw"); }

  std::shared_ptr<platform::View> screen = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 480});
  bool findBoxOpen = false;
  std::shared_ptr<tandor::ListController> shownList;
  std::vector<std::string> ran;
};

class AddressBarTest : public ::testing::Test {
 protected:
  AddressBarTest() {
    platform::RunLoop::main();
    tab->setBrowser(page);
    tab->setBrowserUrlHistory({"http://one.test/", "http://two.test/", "http://three.test/"});
    tab->setBrowserTitleHistory({"one", "two", "three"});
    tab->setCurrentHistoryIndex(1);
    tabs.append(tab);
    tabs.activate(tab);
    bar.urlSuggestTableViewController().setSuggestionServer(feed.server());
    bar.setSearchURL("http://search.test/?q=");
    bar.setUpSuggestionList(*field);
  }

  // Types `text` into the empty field, as the field asks its delegate first.
  bool type(platform::TextField& into, const std::string& text) {
    bool accepted = bar.textFieldShouldChangeCharactersInRangeReplacementString(into, {0, 0}, text);
    if (accepted) into.setText(text);
    return accepted;
  }

  // The lists the model saved since the last look, by file; the files go, for the next look.
  std::vector<std::string> savedLists() {
    model.finishSavingHistory();
    std::vector<std::string> saved;
    for (const char* file : {tandor::kHistoryFile, tandor::kWebViewsFile}) {
      if (std::filesystem::remove(platform::AppFolders::dataFilePath(file))) saved.push_back(file);
    }
    return saved;
  }

  testsupport::TempHome home;
  peers::SuggestionFeed feed;
  tandor::BrowserModel model;
  tandor::TabsModel& tabs = model.tabs();
  tandor::HistoryStore& history = model.history();
  RecordingView view;
  tandor::AddressBarController bar{model, view};
  std::shared_ptr<platform::TextField> field = std::make_shared<platform::TextField>();
  std::shared_ptr<RecordingPage> page = std::make_shared<RecordingPage>();
  std::shared_ptr<BrowserObject> tab = BrowserObject::initWithUrlAndTitle("http://two.test/", "two");
};

TEST_F(AddressBarTest, ReturnLoadsTheTypedAddressOrASearchInTheActiveTab) {
  struct Case {
    std::string typed, loaded;
  };
  for (const auto& c : std::vector<Case>{{"example.org/a", "http://example.org/a"},
                                         {"https://secure.test/", "https://secure.test/"},
                                         {"tom & jerry", "http://search.test/?q=tom%20%26%20jerry"}}) {
    SCOPED_TRACE(c.typed);
    page->loads.clear();
    view.ran.clear();
    field->setText(c.typed);
    EXPECT_TRUE(bar.textFieldShouldReturn(*field));
    EXPECT_EQ(page->loads, std::vector<std::string>{c.loaded});
    EXPECT_EQ(tab->weburl(), c.loaded);
    EXPECT_EQ(tab->webtitle(), tandor::kLoadingTitle);
    EXPECT_EQ(view.ran, std::vector<std::string>{"bookmarksClosed"});
    EXPECT_EQ(savedLists(), (std::vector<std::string>{"history.plist", "webviews.plist"}));
  }
}

TEST_F(AddressBarTest, OnlyTheAddressFieldIsTheAddressBars) {
  platform::TextField other;
  other.setText("example.org");
  EXPECT_TRUE(bar.textFieldShouldReturn(other));
  EXPECT_TRUE(type(other, " "));
  bar.textFieldShouldBeginEditing(other);
  EXPECT_TRUE(page->loads.empty());
  EXPECT_TRUE(view.ran.empty());
  EXPECT_FALSE(bar.googleSuggestTimeoutTimer().isActive());
}

TEST_F(AddressBarTest, ABlankTypedFirstBringsBackTheTabsAddress) {
  EXPECT_FALSE(type(*field, " "));
  EXPECT_EQ(field->text(), "http://two.test/");
  EXPECT_FALSE(bar.googleSuggestTimeoutTimer().isActive());
}

TEST_F(AddressBarTest, AfterTheTypingPauseTheHistorysMatchesAreShown) {
  platform::ManualClock clock;
  history["http://kept.test/"] = std::make_shared<WebLocationObject>("http://kept.test/", "kept", 5);
  history["http://other.test/"] = std::make_shared<WebLocationObject>("http://other.test/", "other", 9);
  ASSERT_TRUE(type(*field, "kept"));
  clock.advanceSeconds(0.4);
  EXPECT_TRUE(bar.suggestCells().empty()) << "the pause is not over";
  clock.advanceSeconds(0.1);
  ASSERT_EQ(bar.suggestCells().size(), 1u);
  EXPECT_EQ(bar.suggestCells()[0]->weburl(), "http://kept.test/");
  auto list = bar.urlSuggestTableViewController().view();
  EXPECT_FALSE(list->isHidden());
  EXPECT_EQ(list->superview(), view.screen.get());
  EXPECT_EQ(view.ran, std::vector<std::string>{"placeList"});
  // The end of editing, from any field, ends the pause; the address field's also hides the list.
  ASSERT_TRUE(type(*field, "kep"));
  platform::TextField other;
  bar.textFieldShouldEndEditing(other);
  EXPECT_FALSE(bar.googleSuggestTimeoutTimer().isActive());
  EXPECT_FALSE(list->isHidden());
  bar.textFieldShouldEndEditing(*field);
  EXPECT_TRUE(list->isHidden());
}

TEST_F(AddressBarTest, AHistoryThatGrewTooLargeIsTrimmedAndSaved) {
  platform::ManualClock clock;
  for (int i = 0; i < 151; ++i) {
    std::string url = "http://site" + std::to_string(i) + ".test/";
    history[url] = std::make_shared<WebLocationObject>(url, "site", i);
  }
  ASSERT_TRUE(type(*field, "zzz"));
  clock.advanceSeconds(0.5);
  EXPECT_EQ(history.size(), tandor::kHistoryKeptEntries);
  EXPECT_TRUE(view.ran.empty());
  EXPECT_EQ(savedLists(), std::vector<std::string>{"history.plist"});
}

TEST_F(AddressBarTest, HoldingBackListsTheTabsHistoryAndTheReleaseStepsNowhere) {
  platform::ManualClock clock;
  // Let go before the hold is over: an ordinary step back.
  bar.showBackButtonHistory();
  clock.advanceSeconds(0.9);
  EXPECT_FALSE(bar.endBackButtonHold());
  clock.advanceSeconds(1);
  EXPECT_TRUE(bar.suggestCells().empty());

  const auto idiom = platform::Device::idiom();
  for (auto device : {platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad}) {
    const bool pad = device == platform::UserInterfaceIdiom::Pad;
    SCOPED_TRACE(pad ? "tablet" : "phone");
    platform::Device::setIdiom(device);
    view.shownList.reset();
    tandor::AddressBarController held{model, view};
    held.setUpSuggestionList(*field);
    held.showBackButtonHistory();
    clock.advanceSeconds(1);
    std::vector<std::string> rows;
    for (const auto& row : held.suggestCells())
      rows.push_back(row->webtitle() + "@" + std::to_string(row->historyIndex()));
    EXPECT_EQ(rows, (std::vector<std::string>{"three@2", "-> two <-@1", "one@0"}));
    // The phone lists the history over the screen; the tablet in its popover.
    EXPECT_EQ(view.shownList != nullptr, !pad);
    EXPECT_EQ(held.suggestionPopoverShowing(), pad);
    EXPECT_TRUE(held.endBackButtonHold());
    if (pad) held.dismissSuggestionPopover();
    EXPECT_FALSE(held.endBackButtonHold()) << "the shown history counts for one release";
  }
  platform::Device::setIdiom(idiom);
}

TEST_F(AddressBarTest, APickedBackHistoryRowMovesInTheTabsHistoryButASuggestionIsANewVisit) {
  platform::ManualClock clock;
  bar.showBackButtonHistory();
  clock.advanceSeconds(1);
  bar.historySelected(std::string("http://three.test/"));
  EXPECT_EQ(tab->currentHistoryIndex(), 2);
  EXPECT_EQ(page->loads, std::vector<std::string>{"http://three.test/"});

  bar.suggestCells() = {std::make_shared<WebLocationObject>("http://one.test/", "one", 1)};
  bar.historySelected(std::string("http://one.test/"));
  EXPECT_EQ(tab->currentHistoryIndex(), 2);
  EXPECT_EQ(page->loads.back(), "http://one.test/");

  view.ran.clear();
  savedLists();
  bar.historySelected(std::nullopt);
  EXPECT_EQ(page->loads.size(), 2u);
  EXPECT_EQ(view.ran, std::vector<std::string>{"redraw"});
  EXPECT_EQ(savedLists(), (std::vector<std::string>{"history.plist", "webviews.plist"}));
}

// The address made of typed text while it loads: only its own failure, in its own page, gives
// the text back to be searched for, and only once; a typed search, another address, another page
// or a finished page give nothing.
TEST_F(AddressBarTest, OnlyTheTypedAddressesOwnFailureGivesItsTextToSearch) {
  auto otherPage = std::make_shared<RecordingPage>();
  struct Case {
    const char* name;
    std::string typed;
    std::function<std::optional<std::string>()> failure;
    std::optional<std::string> text;
  };
  auto failsAt = [&](platform::View& in, const std::string& address) {
    return [&bar = bar, &in, address] { return bar.typedLoad().takeFailedText(in, address); };
  };
  const std::vector<Case> cases{
      {"its own failure", "nohost.invalid", failsAt(*page, "http://nohost.invalid"), "nohost.invalid"},
      {"another address", "nohost.invalid", failsAt(*page, "http://elsewhere.invalid/"), std::nullopt},
      {"another page", "nohost.invalid", failsAt(*otherPage, "http://nohost.invalid"), std::nullopt},
      {"a typed search", "tom & jerry", failsAt(*page, "http://search.test/?q=tom%20%26%20jerry"), std::nullopt},
      {"after its page finished", "nohost.invalid",
       [&] {
         bar.typedLoad().pageFinished(*page);
         return bar.typedLoad().takeFailedText(*page, "http://nohost.invalid");
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    field->setText(c.typed);
    ASSERT_TRUE(bar.textFieldShouldReturn(*field));
    EXPECT_EQ(c.failure(), c.text);
    if (c.text) {
      EXPECT_EQ(c.failure(), std::nullopt) << "given once at most";
    }
  }
}

// A typed address that the engine takes as a download brings no page: the tab names the page it
// still shows, with the history it had, in the address field too, and the tabs are saved. A
// download of any other address leaves the tab as it is.
TEST_F(AddressBarTest, ATypedAddressTakenAsADownloadGivesTheTabItsPageBack) {
  const auto urls = tab->browserUrlHistory();
  const auto titles = tab->browserTitleHistory();
  field->setText("files.test/a.zip");
  ASSERT_TRUE(bar.textFieldShouldReturn(*field));
  ASSERT_EQ(tab->weburl(), "http://files.test/a.zip");
  savedLists();

  auto other = std::make_shared<RecordingPage>();
  bar.typedAddressDownloaded(*page, "http://files.test/other.zip", "two");
  bar.typedAddressDownloaded(*other, "http://files.test/a.zip", "two");
  EXPECT_EQ(tab->weburl(), "http://files.test/a.zip") << "another address or page leaves the tab";
  EXPECT_TRUE(savedLists().empty());

  bar.typedAddressDownloaded(*page, "http://files.test/a.zip", "two");
  EXPECT_EQ(tab->browserUrlHistory(), urls);
  EXPECT_EQ(tab->browserTitleHistory(), titles);
  EXPECT_EQ(tab->weburl(), "http://two.test/");
  EXPECT_EQ(tab->webtitle(), "two");
  EXPECT_EQ(field->text(), "http://two.test/");
  EXPECT_EQ(savedLists(), std::vector<std::string>{"webviews.plist"});
}

TEST_F(AddressBarTest, EditingTheAddressClosesTheFindBoxAndTheLists) {
  view.findBoxOpen = true;
  bar.textFieldShouldBeginEditing(*field);
  EXPECT_EQ(view.ran, (std::vector<std::string>{"closeFindBox", "bookmarksClosed"}));
  EXPECT_TRUE(bar.urlSuggestTableViewController().view()->isHidden());
}

}  // namespace
