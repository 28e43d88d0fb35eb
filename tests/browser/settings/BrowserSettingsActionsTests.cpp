// What the settings rows do when touched: the key and value stored, whether the write reaches
// the file, the notification posted, and the confirmations of engine, local-access and clearing.
#include <gtest/gtest.h>

#include "platform/net/CookieStore.h"
#include "platform/net/URLCache.h"
#include "tests/browser/settings/SettingsScreenFixture.h"

namespace {

using settingstest::SettingsScreenTest;

// Gives the one-name list a type of its own, so it can stand in a table or in a comparison macro
// where a bare braced list would not do.
std::vector<std::string> only(const std::string& name) { return {name}; }

// A segment chosen on a row: the stored key and value, whether it is written to the file at once,
// and what is posted.
TEST_F(SettingsScreenTest, EachControlStoresItsSettingAndPostsItsNotification) {
  struct Case {
    int section, row, segment;
    const char* key;
    long value;
    bool synchronized;
    std::vector<std::string> posted;
  };
  // The segment index is the stored value in these rows. Private browsing is the one row whose
  // write stays in memory, and the port and popup rows store without posting.
  const std::vector<Case> cases = {
      {0, 0, 2, "QuilmActiveMode", 2, true, only("webpagesViewChanged")},
      {1, 0, 4, "QuilmWifiStreamingQuality", 4, true, only("streamingQualityChanged")},
      {1, 1, 1, "QuilmVideoMode", 1, true, only("streamingQualityChanged")},
      {1, 2, 3, "QuilmPortValue", 3, true, {}},
      {3, 4, 0, "QuilmPrivateBrowsing", 0, false, {}},
      {4, 0, 1, "QuilmPopupBlocker", 1, true, {}},
      {4, 8, 0, "QuilmDataSaving", 0, true, only("dataSavingChanged")},
  };
  for (const Case& c : cases) {
    open();
    posted.clear();
    segments(c.section, c.row)->selectSegment(c.segment);
    EXPECT_EQ(defaults().objectForKey(c.key), platform::Value(c.value)) << c.key;
    EXPECT_EQ(posted, c.posted) << c.key;
    // Reloading drops whatever was not yet written, so a key that survives has reached the file.
    // For private browsing the key is gone afterwards, which is what false in the table expects.
    defaults().reload();  // what the file holds
    EXPECT_EQ(defaults().objectForKey(c.key).has_value(), c.synchronized) << c.key;
  }
  // The last row chose segment 0 for data saving, and the controller's getter has to agree with
  // the stored value.
  EXPECT_EQ(settings->dataSaving(), 0);
}

TEST_F(SettingsScreenTest, BandwidthOnACellularConnectionStoresTheCellularProfile) {
  // The override has to be in place before the choice is made, as the connection decides which of
  // the two quality keys is written.
  platform::Reachability::setOverride(platform::NetworkStatus::ReachableViaWWAN);
  auto& screen = open();
  segments(1, 0)->selectSegment(5);
  EXPECT_EQ(defaults().integerForKey("QuilmMobileStreamingQuality"), 5);
  // The Wi-Fi profile keeps its first-run value of 3, so the choice of 5 went to the cellular key
  // alone.
  EXPECT_EQ(defaults().integerForKey("QuilmWifiStreamingQuality"), 3);
  EXPECT_EQ(screen.MOBILE_STREAMING_QUALITY(), 5);
  EXPECT_EQ(posted, only("streamingQualityChanged"));
}

TEST_F(SettingsScreenTest, InformationAlertsOfTheChoices) {
  struct Case {
    int section, row, segment;
    const char* title;
    int tag;
  };
  // Tag 9999 marks a plain information alert. Private browsing uses tag 100 instead, so the two
  // kinds can be told apart.
  for (const Case& c : {Case{1, 1, 0, "Video Mode On", 9999}, Case{1, 1, 1, "Game Mode On", 9999},
                        Case{1, 1, 2, "Web Mode On", 9999}, Case{1, 1, 3, "Smooth Mode On", 9999},
                        Case{4, 8, 0, "Data Saving On", 9999}, Case{3, 4, 0, "Private Browsing On", 100}}) {
    open();
    platform::AlertView::clearShownAlerts();
    segments(c.section, c.row)->selectSegment(c.segment);
    ASSERT_TRUE(lastAlert()) << c.title;
    EXPECT_EQ(lastAlert()->title(), c.title);
    EXPECT_EQ(lastAlert()->tag(), c.tag);
  }
  // Turning data saving or private browsing off explains nothing.
  open();
  // Opening and the earlier choices may have left alerts behind; the list has to start empty for
  // the final check to mean anything.
  platform::AlertView::clearShownAlerts();
  segments(4, 8)->selectSegment(1);
  segments(3, 4)->selectSegment(1);
  EXPECT_TRUE(platform::AlertView::shownAlerts().empty());
}

TEST_F(SettingsScreenTest, BrightnessFontAndButtonRows) {
  auto& screen = open();
  control<platform::Slider>(cell(4, 1))->slideTo(0.7f);
  // The slider runs against the stored value: a position of 0.7 is kept as 1 - 0.7 = 0.3. The
  // tolerance absorbs the rounding of the float.
  EXPECT_NEAR(screen.brightnessValue(), 0.3f, 1e-6);
  EXPECT_NEAR(defaults().objectForKey("QuilmBrightness")->doubleValue(), 0.3, 1e-6);
  EXPECT_EQ(posted, only("webpagesSelected"));

  auto fontCell = cell(4, 5);
  std::vector<platform::Button*> fontButtons;
  for (const auto& view : fontCell->subviews()) {
    if (auto* b = dynamic_cast<platform::Button*>(view.get())) fontButtons.push_back(b);
  }
  ASSERT_EQ(fontButtons.size(), 2u);  // smaller, then larger
  // The size is the step of the last press and not a running total: larger gives 3, and smaller
  // after it gives -3, where a sum would be back at 0.
  for (auto [index, size] : {std::pair{1, 3.0f}, {0, -3.0f}}) {
    posted.clear();
    fontButtons[static_cast<std::size_t>(index)]->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(screen.fontsize(), size);
    EXPECT_EQ(posted, only("fontSizeChanged"));
  }

  struct Case {
    int section, row;
    const char* posts;
  };
  // Each of these buttons does no more here than post one notification, so the name posted is the
  // whole result to check.
  for (const Case& c : {Case{1, 6, "timezoneChanged"}, Case{2, 0, "shareLinkByMail"}, Case{4, 3, "selectColor"},
                        Case{4, 4, "userAgentChanged"}, Case{4, 6, "printWebPage"}}) {
    posted.clear();
    button(c.section, c.row)->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(posted, only(c.posts));
  }
}

// --- Engine ---------------------------------------------------------------------------------

TEST_F(SettingsScreenTest, ConfirmedEngineChangeStoresKineticScrollingByEngine) {
  struct Case {
    int engine;
    long kinetic;
    const char* startOfMessage;
  };
  for (const Case& c :
       {Case{0, 1, "Older v1"}, Case{1, 1, "v2 Vantor"}, Case{2, 0, "v3 Vantor"}, Case{3, 0, "Latest v4"}}) {
    // The stored engine must differ from the one about to be chosen, so that the tap is a real
    // change: engine 3 starts from 0, the others start from 3.
    defaults().setInteger("QuilmFlashEngineV2", c.engine == 3 ? 0 : 3);
    open();
    posted.clear();
    segments(1, 3)->selectSegment(c.engine);
    auto confirmation = lastAlert();
    ASSERT_EQ(confirmation->tag(), 500);
    EXPECT_EQ(confirmation->buttonTitleAtIndex(0), "Yes");
    // Button 0 is "Yes". Until it is answered the choice is only pending; the answer stores both
    // keys, posts the stop of the running session and brings up the information alert.
    confirmation->answer(0);
    EXPECT_EQ(defaults().integerForKey("QuilmFlashEngineV2"), c.engine);
    EXPECT_EQ(defaults().integerForKey("QuilmKinetic"), c.kinetic);
    EXPECT_EQ(lastAlert()->tag(), 9999);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the beginning of the message, and the rest of the wording is free to change.
    EXPECT_EQ(lastAlert()->message().rfind(c.startOfMessage, 0), 0u) << lastAlert()->message();
    EXPECT_EQ(posted, only("stopFlashSessionImmediately"));
  }
}

TEST_F(SettingsScreenTest, DeclinedEngineChangeStoresNothingAndPutsTheControlBack) {
  open();
  posted.clear();
  auto* engine = segments(1, 3);
  engine->selectSegment(0);
  // Button 1 declines. The control has already moved to segment 0 by then, so it has to be set
  // back to the stored engine, 3, or it would show a choice that was never stored.
  lastAlert()->answer(1);
  EXPECT_EQ(defaults().integerForKey("QuilmFlashEngineV2"), 3);
  EXPECT_EQ(defaults().integerForKey("QuilmKinetic"), 0);
  EXPECT_EQ(engine->selectedSegmentIndex(), 3);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(lastAlert()->tag(), 500);  // no information alert followed
}

// --- Local access -----------------------------------------------------------------------------

TEST_F(SettingsScreenTest, LocalAccessIsRefusedOrConfirmedByTheStoredEngine) {
  // Engine 0 refuses both choices, engines 1 and 2 take choice 0 but refuse choice 2, and engine 3
  // takes both. Choice 1 is "Off" and has no place in this table.
  struct Case {
    int engine, choice;
    bool refused;
  };
  // The v2 engine accepts "IP" although the refusal names only v3 and v4.
  const std::vector<Case> cases = {{0, 0, true}, {1, 0, false}, {2, 0, false}, {3, 0, false},
                                   {0, 2, true}, {1, 2, true},  {2, 2, true},  {3, 2, false}};
  for (const Case& c : cases) {
    defaults().setInteger("QuilmFlashEngineV2", c.engine);
    // An accepted choice from an earlier round would still be stored. Removing the key puts the
    // control back on "Off" and lets a refused round prove that nothing was written.
    defaults().removeObjectForKey("QuilmDirectAccess");
    open();
    posted.clear();
    platform::AlertView::clearShownAlerts();
    auto* access = segments(1, 4);
    access->selectSegment(c.choice);
    SCOPED_TRACE("engine " + std::to_string(c.engine) + " choice " + std::to_string(c.choice));
    // A refusal comes at once, with no question: tag 99999 instead of 600, the control back on
    // segment 1, nothing stored and nothing posted.
    if (c.refused) {
      EXPECT_EQ(lastAlert()->tag(), 99999);
      EXPECT_EQ(lastAlert()->title(), "Local Access");
      EXPECT_EQ(access->selectedSegmentIndex(), 1);
      EXPECT_FALSE(defaults().objectForKey("QuilmDirectAccess"));
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_EQ(lastAlert()->tag(), 600);
    lastAlert()->answer(0);
    EXPECT_EQ(defaults().integerForKey("QuilmDirectAccess"), c.choice);
    EXPECT_EQ(lastAlert()->tag(), 9999);  // the explanation of the experimental feature
    EXPECT_EQ(posted, only("stopFlashSessionImmediately"));
  }
}

TEST_F(SettingsScreenTest, LocalAccessOffNeedsNoExplanationAndADeclineRestoresTheControl) {
  // Starting from a stored 0 makes "Off" a change; with the key unset the control would already
  // stand there.
  defaults().setInteger("QuilmDirectAccess", 0);
  open();
  segments(1, 4)->selectSegment(1);
  lastAlert()->answer(0);
  EXPECT_EQ(defaults().integerForKey("QuilmDirectAccess"), 1);
  EXPECT_EQ(lastAlert()->tag(), 600);  // no information alert
  EXPECT_EQ(posted, only("stopFlashSessionImmediately"));

  // Declined while unset: back on "Off".
  defaults().removeObjectForKey("QuilmDirectAccess");
  open();
  posted.clear();
  auto* access = segments(1, 4);
  access->selectSegment(0);
  lastAlert()->answer(1);
  EXPECT_EQ(access->selectedSegmentIndex(), 1);
  EXPECT_FALSE(defaults().objectForKey("QuilmDirectAccess"));
  EXPECT_TRUE(posted.empty());
}

// --- Clearing -------------------------------------------------------------------------------

TEST_F(SettingsScreenTest, ClearingAsksThenClearsTheChosenKind) {
  // The two flags tell which stores the row may empty. They are checked in both directions, so a
  // row that clears too much fails just like one that clears too little.
  struct Case {
    int row;
    const char* title;
    bool cookies, cache;
    std::vector<std::string> posted;
    const char* result;
  };
  const std::vector<Case> cases = {
      {1, "Clear Cookies", true, false, only("setProfileCookies"), "All cookies have been cleared."},
      {2, "Clear History", false, false, only("historyDeleted"), "Your history data has been cleared."},
      {3, "Clear Cache", false, true, {}, "All cache data have been cleared."},
      {0,
       "Clear All",
       true,
       true,
       {"historyDeleted", "setProfileCookies"},
       "All your history, cookies and cache have been cleared."},
  };
  auto cache = platform::URLCache::sharedURLCache();
  for (const Case& c : cases) {
    // Cancelling comes first and must leave everything as it was; only then is the same row
    // confirmed. Button 1 is "Cancel" and button 0 is "Clear".
    for (int answer : {1, 0}) {  // "Cancel", then "Clear"
      open();
      // A confirmed round may have emptied the cookie store, so the cookie is planted again each
      // time. Without it an empty store would prove nothing.
      platform::Cookie cookie;
      cookie.name = "kept";
      cookie.value = "1";
      cookie.domain = "example.test";
      cookie.path = "/";
      platform::CookieStore::shared().setCookie(cookie);
      // The cache is shared by all rounds and its counter keeps growing, so only the difference
      // across this round is compared.
      int removals = cache->removals();
      posted.clear();
      button(3, c.row)->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
      auto confirmation = lastAlert();
      // The four rows share tag 1 for their question, which leaves the title to show which kind is
      // about to be cleared.
      ASSERT_EQ(confirmation->tag(), 1);
      EXPECT_EQ(confirmation->title(), c.title);
      confirmation->answer(answer);
      bool cleared = answer == 0;
      EXPECT_EQ(platform::CookieStore::shared().cookies().empty(), cleared && c.cookies) << c.title;
      EXPECT_EQ(cache->removals() - removals, cleared && c.cache ? 1 : 0) << c.title;
      // The order counts for "Clear All": the history notification comes before the one for
      // cookies.
      EXPECT_EQ(posted, cleared ? c.posted : std::vector<std::string>{}) << c.title;
      if (cleared) {
        EXPECT_EQ(lastAlert()->message(), c.result);
      }
    }
  }
}

}  // namespace
