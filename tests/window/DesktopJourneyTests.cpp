// A person with a mouse and a keyboard never gets stuck: each journey opens a screen or a
// panel by clicking where its control is drawn, does what it is there for, leaves it the way a
// desktop user does (Escape, a click outside, its own button), and then checks that the page
// under it is back and usable (a click on its link still follows). Real X input, pixels read
// back; each journey starts its own program.
#include <algorithm>
#include <functional>
#include <optional>

#include "platform/foundation/UserDefaults.h"
#include "tests/window/WindowFixture.h"

namespace windowtests {
namespace {

// Where the tablet layout draws the controls the journeys use, in window pixels (scale 1).
constexpr int kTopBarY = 22;
constexpr int kStarX = 768 - 80 + 15;
constexpr int kSettingsX = 768 - 40 + 15;
constexpr int kReloadX = 768 - 115 + 15;
constexpr int kBackX = 20;
constexpr int kBottomBarY = 1001;
constexpr int kTabListX = 54;
constexpr int kListButtonsY = 514;  // the bookmark list's New Folder and Add
constexpr int kNewFolderX = 217, kAddBookmarkX = 294;
// A list row's text column; the first suggestion's row and the Back history's second row, whose
// rows are 44 pixels high from the top of the panel.
constexpr int kListRowX = 150;
constexpr int kFirstSuggestionY = 66;
constexpr int kSecondHistoryRowY = 103;
// The settings' rows that open the pickers, and the row a picker draws below its selection.
constexpr int kSettingsButtonX = 134;
constexpr int kTimezoneRowY = 427;
constexpr int kPrintRowY = 909;  // with the settings scrolled to their foot
constexpr int kUserAgentRowY = 994;
constexpr int kPickerRowBelowX = 145;
constexpr int kPickerRowBelowY = 44 + 120 + 75 + 30;
// The bookmark list's Manage button, and its sixth row's disc and Delete button.
constexpr int kManageX = 713, kManageY = 514;
constexpr int kLastRowY = 323;
constexpr int kDiscX = 180;
constexpr int kDeleteX = 713;

// Whether `p` is near `colour`.
bool near(Pixel p, Pixel colour, int slack = 24) {
  return std::abs(p.red - colour.red) <= slack && std::abs(p.green - colour.green) <= slack &&
         std::abs(p.blue - colour.blue) <= slack;
}

// How many pixels of `colour` the rectangle holds.
long countIn(const WindowPicture& picture, Pixel colour, int x0, int y0, int x1, int y1) {
  return countWhere(picture, x0, y0, x1, y1, [colour](Pixel p) { return near(p, colour, 6); });
}

// The tab strip's titles: white text (the active tab's border too, the same for every page).
long tabTitleLit(const WindowPicture& picture) {
  return countWhere(picture, 20, 46, 680, 66, [](Pixel p) { return std::min({p.red, p.green, p.blue}) > 200; });
}

const Pixel kWhite{255, 255, 255};

// How far right the address field's dark text reaches.
int addressTextEnd(const WindowPicture& picture) {
  int end = 0;
  for (int y = 12; y < 34; ++y) {
    for (int x = 85; x < 640; ++x) {
      Pixel p = picture.at(x, y);
      if (p.red < 80 && p.green < 80 && p.blue < 80) end = std::max(end, x);
    }
  }
  return end;
}

class JourneyTest : public WindowTest {
 protected:
  // Starts on the home page and waits until its link shows.
  void startHome() {
    start();
    ASSERT_TRUE(waitForColour(kLinkRed, kStartSeconds)) << output();
    ASSERT_TRUE(waitForColour(kHomeGreen)) << output();
  }

  // A white panel (a popover) over the page, below the top bar.
  bool panelShown() { return countIn(display.picture(), kWhite, 0, 60, 768, 900) > 20000; }

  // The page is back and usable: its link shows and a click on it follows.
  void pageUsable() {
    auto link = waitForColour(kLinkRed);
    ASSERT_TRUE(link) << "the page did not come back";
    EXPECT_TRUE(eventually([&] { return !panelShown(); }, kStepSeconds)) << "a panel stayed over the page";
    display.click(link->first, link->second);
    EXPECT_TRUE(eventually([&] { return requested("/two"); }, kStepSeconds)) << output();
    EXPECT_TRUE(waitForColour(kTwoBlue)) << output();
  }

  // A value the program stored in its defaults.
  std::optional<platform::Value> stored(const std::string& key) const {
    return platform::UserDefaults(home.path() / "app" / "Library" / "Preferences" / "defaults.plist").objectForKey(key);
  }

  // How many pixels of the bookmark list's text (black) its sixth row shows.
  long lastRowText() { return countIn(display.picture(), Pixel{0, 0, 0}, 200, kLastRowY - 15, 600, kLastRowY + 15); }
};

TEST_F(JourneyTest, TheSettingsAreLeftByEscape) {
  startHome();
  display.click(kSettingsX, kTopBarY);
  ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), kLinkRed); }, kStepSeconds)) << "no settings shown";
  display.key("Escape");
  pageUsable();
}

// A picker of the settings: the row below the selected one is clicked, and stored.
struct PickerCase {
  const char* name;
  int rowY;
  std::function<bool(const std::optional<platform::Value>&)> storedBelowDefault;
};

class PickerTest : public JourneyTest, public testing::WithParamInterface<PickerCase> {};

TEST_P(PickerTest, ARowClickedInThePickerIsStoredAndEscapeLeavesTheSettings) {
  startHome();
  display.click(kSettingsX, kTopBarY);
  ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), kLinkRed); }, kStepSeconds)) << "no settings shown";
  display.click(kSettingsButtonX, GetParam().rowY);
  // The picker's screen is opaque: the page does not show through it.
  EXPECT_TRUE(
      eventually([&] { return countIn(display.picture(), kWhite, 300, 300, 760, 900) > 100000; }, kStepSeconds));
  EXPECT_FALSE(centreOf(display.picture(), kHomeGreen));
  display.click(kPickerRowBelowX, kPickerRowBelowY);
  EXPECT_TRUE(eventually([&] { return GetParam().storedBelowDefault(stored(GetParam().name)); }, kStepSeconds))
      << "not stored";
  // Back to the settings, then out of them.
  display.key("Escape");
  display.key("Escape");
  pageUsable();
}

INSTANTIATE_TEST_SUITE_P(EachPicker, PickerTest,
                         testing::Values(PickerCase{"QuilmTimezone", kTimezoneRowY,
                                                    [](const auto& value) {
                                                      return value && value->isString() && value->string() == "GMT";
                                                    }},
                                         // The tablet's default is "iPad" (3); the row below it is "Safari" (4).
                                         PickerCase{"QuilmUserAgent1", kUserAgentRowY,
                                                    [](const auto& value) {
                                                      return value && (value->isString() ? value->string() == "4"
                                                                                         : value->integerValue() == 4);
                                                    }}),
                         [](const testing::TestParamInfo<PickerCase>& info) { return std::string(info.param.name); });

TEST_F(JourneyTest, ABookmarkIsDeletedByItsDiscAndDeleteButton) {
  startHome();
  display.click(kStarX, kTopBarY);
  ASSERT_TRUE(eventually([&] { return panelShown(); }, kStepSeconds)) << "no bookmark list shown";
  ASSERT_TRUE(eventually([&] { return lastRowText() > 50; }, kStepSeconds)) << "no sixth bookmark";
  display.click(kManageX, kManageY);
  // Editing shows each row's red disc.
  const Pixel discRed{255, 59, 48};
  ASSERT_TRUE(eventually(
      [&] {
        return countIn(display.picture(), discRed, kDiscX - 11, kLastRowY - 11, kDiscX + 11, kLastRowY + 11) > 100;
      },
      kStepSeconds))
      << "the list did not enter editing";
  // The disc shows the row's Delete button; the row stays until that is clicked.
  const Pixel deleteRed{199, 26, 20};
  display.click(kDiscX, kLastRowY);
  EXPECT_TRUE(eventually(
      [&] {
        return countIn(display.picture(), deleteRed, kDeleteX - 36, kLastRowY - 15, kDeleteX + 36, kLastRowY + 15) >
               500;
      },
      kStepSeconds))
      << "no Delete button";
  EXPECT_GT(lastRowText(), 50);
  display.click(kDeleteX, kLastRowY);
  EXPECT_TRUE(eventually([&] { return lastRowText() == 0; }, kStepSeconds)) << "the bookmark stayed";
  display.key("Escape");
  pageUsable();
}

enum class LeaveBy { Escape, ClickOutside, SecondClickOnStar };

class BookmarkListTest : public JourneyTest, public testing::WithParamInterface<LeaveBy> {};

TEST_P(BookmarkListTest, TheBookmarkListIsLeftAndThePageUnderItFollowsItsLink) {
  startHome();
  display.click(kStarX, kTopBarY);
  ASSERT_TRUE(eventually([&] { return panelShown(); }, kStepSeconds)) << "no bookmark list shown";
  switch (GetParam()) {
    case LeaveBy::Escape: display.key("Escape"); break;
    case LeaveBy::ClickOutside: display.click(100, 900); break;
    case LeaveBy::SecondClickOnStar: display.click(kStarX, kTopBarY); break;
  }
  EXPECT_TRUE(eventually([&] { return !panelShown(); }, kStepSeconds)) << "the list stayed";
  // The click that closed the list went no further: the page did not follow anything.
  EXPECT_FALSE(requested("/two"));
  pageUsable();
}

INSTANTIATE_TEST_SUITE_P(EachWayOut, BookmarkListTest,
                         testing::Values(LeaveBy::Escape, LeaveBy::ClickOutside, LeaveBy::SecondClickOnStar),
                         [](const testing::TestParamInfo<LeaveBy>& info) {
                           switch (info.param) {
                             case LeaveBy::Escape: return std::string("Escape");
                             case LeaveBy::ClickOutside: return std::string("ClickOutside");
                             case LeaveBy::SecondClickOnStar: return std::string("SecondClickOnStar");
                           }
                           return std::string();
                         });

// The tab list (its Close drawn in a bar of its own) is left by one Escape.
TEST_F(JourneyTest, TheTabListIsLeftByEscape) {
  startHome();
  display.click(kTabListX, kBottomBarY);
  ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), kLinkRed); }, kStepSeconds)) << "no tab list shown";
  display.key("Escape");
  pageUsable();
}

// The name prompts of the bookmark list (star, then Add for the title, or New Folder) dim the
// window, which takes no click until the prompt ends; one Escape ends it (its field's edit and
// all), a second one closes the list.
struct NamePromptCase {
  const char* name;
  int buttonX;
};

class NamePromptTest : public JourneyTest, public testing::WithParamInterface<NamePromptCase> {};

TEST_P(NamePromptTest, ThePromptIsModalAndLeftByEscape) {
  startHome();
  display.click(kStarX, kTopBarY);
  ASSERT_TRUE(eventually([&] { return panelShown(); }, kStepSeconds)) << "no bookmark list shown";
  display.click(GetParam().buttonX, kListButtonsY);
  const Pixel dimmedLink{115, 10, 10};  // the link's red under 40% black
  auto dimmed = waitForColour(dimmedLink);
  ASSERT_TRUE(dimmed) << "the window under the prompt is not dimmed";
  display.click(dimmed->first, dimmed->second);
  display.key("Escape");
  ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), dimmedLink); }, kStepSeconds))
      << "the prompt stayed";
  EXPECT_TRUE(panelShown()) << "the list under the prompt went with it";
  EXPECT_FALSE(requested("/two")) << "a click under the prompt reached the page";
  display.key("Escape");
  pageUsable();
}

INSTANTIATE_TEST_SUITE_P(EachPrompt, NamePromptTest,
                         testing::Values(NamePromptCase{"BookmarkTitle", kAddBookmarkX},
                                         NamePromptCase{"NewFolder", kNewFolderX}),
                         [](const testing::TestParamInfo<NamePromptCase>& info) {
                           return std::string(info.param.name);
                         });

// Print (at the foot of the settings) shows the print options from the top bar even where no
// printer is found, and says so: a grey line where the printer would be named, no printer
// listed; Escape closes them and leaves the settings under them.
TEST_F(JourneyTest, PrintWithoutAPrinterShowsTheOptionsSayingSo) {
  startHome();
  display.click(kSettingsX, kTopBarY);
  ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), kLinkRed); }, kStepSeconds)) << "no settings shown";
  display.wheel(600, 600, -20);  // towards the user: the foot of the settings
  display.click(kSettingsButtonX, kPrintRowY);
  auto optionsWhite = [&] { return countIn(display.picture(), kWhite, 450, 60, 755, 370); };
  ASSERT_TRUE(eventually([&] { return optionsWhite() > 40000; }, kStepSeconds)) << "no print options shown";
  auto greyLine = [&] { return countIn(display.picture(), Pixel{115, 115, 120}, 560, 95, 755, 125); };
  EXPECT_TRUE(eventually([&] { return greyLine() > 15; }, kStepSeconds)) << "the options name no state of the printers";
  EXPECT_EQ(countIn(display.picture(), Pixel{0, 0, 0}, 450, 130, 755, 260), 0) << "a printer is listed";
  display.key("Escape");
  EXPECT_TRUE(eventually([&] { return optionsWhite() < 10000; }, kStepSeconds)) << "the options stayed";
  EXPECT_FALSE(centreOf(display.picture(), kLinkRed)) << "the settings went with the options";
  display.key("Escape");
  pageUsable();
}

// A page's prompt opens with its default text selected: what is typed replaces it, each
// character and each Backspace drawn as it comes, and Return gives the page the typed text.
TEST_F(JourneyTest, APromptShowsWhatIsTypedAndGivesItToThePage) {
  site = std::make_unique<testsupport::TestHttpServer>([](const TestHttpRequest& request) {
    if (request.target == "/home") {
      return colouredPage("#10c010", kHomeBody +
                                         "<script>setTimeout(function() {"
                                         " var v = prompt('Name?', 'dflt');"
                                         " location = '/got?' + encodeURIComponent(v); }, 300);</script>");
    }
    return colouredPage("#1010c0");
  });
  start();
  // The page's dialog, by its panel: what is typed before it shows goes to no field (the page
  // may be drawn white until the engine paints it, which is no dialog).
  ASSERT_TRUE(eventually([&] { return dialogBox(display.picture()).has_value(); }, kStartSeconds)) << output();
  auto before = display.picture();
  auto changedSince = [&](const WindowPicture& earlier) {
    WindowPicture now = display.picture();
    long changed = 0;
    for (int y = 300; y < 724; ++y) {
      for (int x = 234; x < 534; ++x) changed += !near(now.at(x, y), earlier.at(x, y), 0);
    }
    return changed > 20;
  };
  display.type("abcd");
  ASSERT_TRUE(eventually([&] { return changedSince(before); }, kStepSeconds)) << "the typed text is not drawn";
  auto typed = display.picture();
  display.key("BackSpace");
  ASSERT_TRUE(eventually([&] { return changedSince(typed); }, kStepSeconds)) << "the deletion is not drawn";
  display.key("Return");
  EXPECT_TRUE(eventually([&] { return requested("/got?abc"); }, kStepSeconds)) << [&] {
    std::string asked;
    for (const auto& r : site->requests()) asked += r.target + " ";
    return asked + "\n" + output();
  }();
}

TEST_F(JourneyTest, EscapeInTheAddressFieldCallsTheEditOff) {
  startHome();
  ASSERT_TRUE(typeOverTheAddress(site->url("/typed"))) << "no address shown";
  display.key("Escape");
  // The typed address was called off: Return loads nothing now.
  display.key("Return");
  pageUsable();
  EXPECT_FALSE(requested("/typed"));
}

// Stop ends a load that the server never answers; Reload then asks for that address again.
TEST_F(JourneyTest, AStoppedLoadIsAskedForAgainByReload) {
  site = std::make_unique<testsupport::TestHttpServer>([](const TestHttpRequest& request) {
    if (request.target == "/home") return colouredPage("#10c010", kHomeBody);
    if (request.target == "/never") {
      TestHttpResponse silent;
      silent.withhold = true;
      return silent;
    }
    return colouredPage("#1010c0");
  });
  startHome();
  // What a person sees on the top bar: the spinner turning in the address field while a load
  // runs, the Stop or Reload button (they share a place: each is clicked once it shows there),
  // and the tab's title in white on the tab strip.
  auto count = [&](int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& matches) {
    return countWhere(display.picture(), x0, y0, x1, y1, matches);
  };
  auto loading = [&] {
    return count(400, 10, 640, 36,
                 [](Pixel p) { return p.red > 100 && p.red < 230 && std::abs(p.red - p.blue) < 20; }) > 20;
  };
  auto button = [&] { return count(kReloadX - 15, 5, kReloadX + 15, 40, [](Pixel p) { return p.blue > 128; }); };
  auto tabTitle = [&] { return tabTitleLit(display.picture()); };
  ASSERT_TRUE(eventually([&] { return !loading(); }, kStepSeconds)) << "the home page's load did not end";
  long reload = button();
  ASSERT_TRUE(typeOverTheAddress(site->url("/never"))) << "no address shown";
  display.key("Return");
  ASSERT_TRUE(eventually([&] { return requestsFor("/never") == 1; }, kStepSeconds)) << output();
  ASSERT_TRUE(eventually([&] { return loading() && button() != reload; }, kStepSeconds)) << "no Stop while loading";
  long titleWhileLoading = tabTitle();
  display.click(kReloadX, kTopBarY);
  ASSERT_TRUE(eventually([&] { return !loading() && button() == reload; }, kStepSeconds))
      << "Stop did not give way to Reload";
  // The stopped tab is named by its address, much longer than the "Loading..." it showed while
  // the load ran.
  EXPECT_TRUE(eventually([&] { return tabTitle() > titleWhileLoading + 100; }, kStepSeconds))
      << "the stopped tab's title stayed " << titleWhileLoading << " lit, now " << tabTitle();
  display.click(kReloadX, kTopBarY);
  EXPECT_TRUE(eventually([&] { return requestsFor("/never") == 2; }, kStepSeconds)) << output();
}

TEST_F(JourneyTest, ARightClickOnALinkOpensThePageMenu) {
  startHome();
  auto link = centreOf(display.picture(), kLinkRed);
  ASSERT_TRUE(link);
  display.rightClick(link->first, link->second);
  // The menu dims the screen under it.
  const Pixel dimmedGreen{10, 115, 10};
  ASSERT_TRUE(eventually([&] { return centreOf(display.picture(), dimmedGreen).has_value(); }, kStepSeconds))
      << "no page menu";
  EXPECT_FALSE(requested("/two"));
  display.key("Escape");
  EXPECT_TRUE(waitForColour(kHomeGreen)) << "the menu stayed";
  pageUsable();
}

// The Back history, opened by a right click on Back (the held finger), lists the tab's pages
// after the address field's suggestion list was used and hidden, and a row goes to its page.
TEST_F(JourneyTest, TheBackHistoryListsThePagesAfterASuggestionWasPicked) {
  startHome();
  auto link = waitForColour(kLinkRed);
  ASSERT_TRUE(link);
  display.click(link->first, link->second);
  ASSERT_TRUE(waitForColour(kTwoBlue)) << output();
  ASSERT_TRUE(waitUntilTheVisitStandsAlone(site->url("/two"))) << output();
  // The visited home page is the history's match for what is typed.
  ASSERT_TRUE(typeOverTheAddress("home")) << "no address shown";
  ASSERT_TRUE(eventually([&] { return panelShown(); }, kStepSeconds)) << "no suggestions";
  display.click(kListRowX, kFirstSuggestionY);
  ASSERT_TRUE(eventually([&] { return requestsFor("/home") == 2; }, kStepSeconds)) << output();
  ASSERT_TRUE(eventually([&] { return !panelShown(); }, kStepSeconds)) << "the suggestions stayed";
  ASSERT_TRUE(waitForColour(kHomeGreen)) << output();

  display.rightClick(kBackX, kTopBarY);
  // The panel's rows carry text (a blank panel was the fault), below the tab strip it covers.
  auto rowsText = [&] {
    WindowPicture picture = display.picture();
    long dark = 0;
    for (int y = 75; y < 160; ++y) {
      for (int x = 10; x < 700; ++x) dark += picture.at(x, y).red < 140 && picture.at(x, y).green < 140;
    }
    return dark;
  };
  ASSERT_TRUE(eventually([&] { return panelShown() && rowsText() > 50; }, kStepSeconds)) << "a blank Back history";
  display.click(kListRowX, kSecondHistoryRowY);
  EXPECT_TRUE(eventually([&] { return !panelShown(); }, kStepSeconds)) << "the Back history stayed";
  EXPECT_TRUE(waitForColour(kTwoBlue)) << "the row did not go back to its page";
}

// A page without a title is a page of the tab's history like any other: its address names the
// tab and shows in the address field, and Back from the next page lands on it.
TEST_F(JourneyTest, AnUntitledPageIsNamedByItsAddressAndBackLandsOnIt) {
  const Pixel untitledOrange{240, 128, 32};
  site = std::make_unique<testsupport::TestHttpServer>([](const TestHttpRequest& request) {
    if (request.target == "/home") {
      return colouredPage("#10c010",
                          "<a href='/untitled-page' style='display:block;height:300px;background:#c01010'>&nbsp;</a>");
    }
    if (request.target == "/untitled-page") {
      return TestHttpResponse{
          200,
          {{"Content-Type", "text/html; charset=utf-8"}},
          "<html><body style='margin:0;background:#f08020'>"
          "<a href='/two' style='display:block;height:300px;background:#c01010'>&nbsp;</a></body></html>"};
    }
    return colouredPage("#1010c0");
  });
  auto addressEnd = [&] { return addressTextEnd(display.picture()); };
  startHome();
  long titledTab = tabTitleLit(display.picture());
  int homeAddressEnd = 0;
  ASSERT_TRUE(eventually([&] { return (homeAddressEnd = addressEnd()) > 0; }, kStepSeconds)) << "no address shown";
  auto link = centreOf(display.picture(), kLinkRed);
  ASSERT_TRUE(link);
  display.click(link->first, link->second);
  ASSERT_TRUE(waitForColour(untitledOrange)) << output();
  // "/untitled-page" is 10 characters longer than "/home".
  EXPECT_TRUE(eventually([&] { return addressEnd() > homeAddressEnd + 40; }, kStepSeconds))
      << "the address field kept the last address: its text ends at " << addressEnd() << ", was " << homeAddressEnd;
  EXPECT_TRUE(eventually([&] { return tabTitleLit(display.picture()) > 2 * titledTab + 100; }, kStepSeconds))
      << "the tab is not named by the address";

  ASSERT_TRUE(waitUntilTheVisitStandsAlone(site->url("/untitled-page"))) << output();
  link = waitForColour(kLinkRed);
  ASSERT_TRUE(link);
  display.click(link->first, link->second);
  ASSERT_TRUE(waitForColour(kTwoBlue)) << output();
  display.click(kBackX, kTopBarY);
  EXPECT_TRUE(waitForColour(untitledOrange)) << "Back passed over the untitled page";
  EXPECT_FALSE(centreOf(display.picture(), kHomeGreen));
}

// After each resize, through sizes larger and smaller than the first and back, the page fills the
// space between the bars at once: its last rows touch the bottom bar (44 points), which sits at
// the new bottom, and it reaches the new right edge.
TEST_F(JourneyTest, AResizedWindowIsFilledByThePageWithTheBottomBarAtItsBottom) {
  startHome();
  const std::pair<int, int> sizes[] = {{1000, 1200}, {1200, 900}, {1000, 800}, {1280, 1024}, {768, 1024}};
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    display.resize(width, height);
    ASSERT_TRUE(eventually(
        [&] {
          WindowPicture picture = display.picture();
          if (picture.width != width || picture.height != height) return false;
          bool pageWide = near(picture.at(width - 10, height / 2), kHomeGreen);
          bool pageDown = near(picture.at(width / 2, height - 50), kHomeGreen);
          bool barAtBottom = !near(picture.at(width / 2, height - 5), kHomeGreen) &&
                             !near(picture.at(width / 2, height - 38), kHomeGreen);
          return pageWide && pageDown && barAtBottom;
        },
        kStepSeconds))
        << "the screen was not laid out for the new size";
  }
  pageUsable();
}

// On the phone turned on its side and back, the page is drawn at its own proportions once the
// window has its new size: a band 100 pixels high at the top of the page stays 100 pixels high,
// neither squashed into the shorter view nor stretched.
TEST_F(JourneyTest, OnThePhoneTurnedOnItsSideThePageKeepsItsProportions) {
  start({"--idiom", "phone", "-QuilmHomePage", site->url("/band")});
  // The rows of the band in the window's middle column.
  auto bandHeight = [&] {
    WindowPicture picture = display.picture();
    int rows = 0;
    for (int y = 0; y < picture.height; ++y) rows += near(picture.at(picture.width / 2, y), kTwoBlue, 6);
    return rows;
  };
  const std::pair<int, int> sizes[] = {{320, 480}, {480, 320}, {320, 480}, {480, 320}};
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    display.resize(width, height);
    EXPECT_TRUE(
        eventually([&] { return display.picture().width == width && std::abs(bandHeight() - 100) <= 2; }, kStepSeconds))
        << "the band is " << bandHeight() << " pixels high";
  }
}

// The settings' form keeps its width in a window far wider than the tablet's screen, and after a
// window too small for it and back: its grey buttons end where the form ends (the tablet's long
// side at most, less the form's margin), never at the window's right edge.
TEST_F(JourneyTest, TheSettingsKeepTheirFormsWidthAtAnyWindowSize) {
  startHome();
  // How far right the settings' grey buttons reach; 0 while none shows.
  auto buttonsEnd = [&] {
    WindowPicture picture = display.picture();
    int end = 0;
    for (int y = 60; y < picture.height; y += 4) {
      for (int x = 0; x < picture.width; ++x) {
        if (near(picture.at(x, y), Pixel{129, 129, 129}, 4)) end = std::max(end, x);
      }
    }
    return end;
  };
  display.resize(2560, 1440);
  ASSERT_TRUE(eventually([&] { return near(display.picture().at(2550, 700), kHomeGreen); }, kStepSeconds))
      << "the page did not fill the wide window";
  display.click(2560 - 40 + 15, kTopBarY);
  ASSERT_TRUE(eventually([&] { return buttonsEnd() > 600; }, kStepSeconds)) << "the settings did not show";
  EXPECT_LE(buttonsEnd(), 1024 - 60) << "the buttons span the wide window";

  display.resize(320, 240);
  ASSERT_TRUE(eventually([&] { return display.picture().width == 320; }, kStepSeconds));
  display.resize(768, 1024);
  EXPECT_TRUE(eventually([&] { return buttonsEnd() > 600 && buttonsEnd() <= 768 - 60; }, kStepSeconds))
      << "back at the tablet's size the buttons end at " << buttonsEnd();
}

// A typed address whose answer is a file is saved as a download and brings no page: the address
// field, the tab's history (Back from the page still shown) and the saved tabs keep naming the
// page that is shown.
TEST_F(JourneyTest, ATypedDownloadAddressLeavesTheShownPageItsAddressAndHistory) {
  site = std::make_unique<testsupport::TestHttpServer>([](const TestHttpRequest& request) {
    if (request.target == "/home") return colouredPage("#10c010", kHomeBody);
    if (request.target == "/two") return colouredPage("#1010c0");
    if (request.target == "/file.zip") {
      return TestHttpResponse{200, {{"Content-Type", "application/zip"}}, std::string(4096, 'z')};
    }
    return TestHttpResponse{404, {{"Content-Type", "text/plain"}}, "missing"};
  });
  startHome();
  auto link = centreOf(display.picture(), kLinkRed);
  ASSERT_TRUE(link);
  display.click(link->first, link->second);
  ASSERT_TRUE(waitForColour(kTwoBlue)) << output();
  ASSERT_TRUE(waitUntilTheVisitStandsAlone(site->url("/two"))) << output();
  int shownAddressEnd = 0;
  ASSERT_TRUE(eventually([&] { return (shownAddressEnd = addressTextEnd(display.picture())) > 0; }, kStepSeconds));

  ASSERT_TRUE(typeOverTheAddress(site->url("/file.zip")));
  display.key("Return");
  // The download's name is asked for over the dimmed page; Return takes the name offered.
  ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), kTwoBlue); }, kStepSeconds)) << "no download prompt";
  display.key("Return");
  const auto saved = home.path() / "app" / "Documents" / "Downloads" / "file.zip";
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(saved); }, kStepSeconds)) << output();
  ASSERT_TRUE(waitForColour(kTwoBlue)) << "the page did not come back";

  const auto tabsFile = home.path() / "app" / "Documents" / "webviews.plist";
  auto tabsText = [&] {
    std::ifstream in(tabsFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_TRUE(eventually(
      [&] {
        std::string text = tabsText();
        return text.find("/two") != std::string::npos && text.find("file.zip") == std::string::npos &&
               text.find("Loading...") == std::string::npos;
      },
      kStepSeconds))
      << "the saved tabs name the download:\n"
      << tabsText();
  EXPECT_TRUE(
      eventually([&] { return std::abs(addressTextEnd(display.picture()) - shownAddressEnd) <= 2; }, kStepSeconds))
      << "the address field names the download";
  display.click(kBackX, kTopBarY);
  EXPECT_TRUE(waitForColour(kHomeGreen)) << "Back did not leave the page shown";
}

}  // namespace
}  // namespace windowtests
