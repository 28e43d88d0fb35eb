// The user-agent and time-zone pickers: what they show first, and what a choice stores and posts.
#include <gtest/gtest.h>

#include <algorithm>

#include "browser/settings/TimezoneViewController.h"
#include "browser/settings/UserAgentViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "session/UIRemoteViewBrowser.h"
#include "tests/peers/RenderingServer.h"
#include "tests/support/Patience.h"
#include "tests/support/SessionPort.h"
#include "tests/support/TempHome.h"

namespace {

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// Records the sender of each notification with the given name. The callback captures this object's
// address, so an instance must stay where it was built. `objects` is declared before `token` so
// that the vector exists before the observer is registered.
struct Posted {
  explicit Posted(const std::string& name)
      : token(platform::NotificationCenter::defaultCenter().addObserver(
            name, [this](const platform::Notification& n) { objects.push_back(n.object); })) {}
  std::vector<const void*> objects;
  platform::ObserverToken token;
};

TEST(UserAgentPicker, OpensOnTheStoredChoiceOrTheDevicesOwn) {
  struct Case {
    platform::UserInterfaceIdiom idiom;
    std::optional<std::string> stored;
    int shown;
  };
  // With nothing stored the idiom decides the row, 3 on a pad and 5 on a phone. A stored choice
  // wins over the idiom, and although it is stored as the text "1" it is read as the number 1.
  for (const Case& c : {Case{platform::UserInterfaceIdiom::Pad, std::nullopt, 3},
                        Case{platform::UserInterfaceIdiom::Phone, std::nullopt, 5},
                        Case{platform::UserInterfaceIdiom::Phone, "1", 1}}) {
    // A new home for each case keeps a choice stored by one case from reaching the next.
    testsupport::TempHome home;
    platform::Device::setIdiom(c.idiom);
    if (c.stored) defaults().setString("QuilmUserAgent1", *c.stored);
    tandor::UserAgentViewController picker;
    picker.view();
    EXPECT_EQ(picker.USER_AGENT(), c.shown);
    EXPECT_EQ(picker.pickerView()->selectedRowInComponent(0), c.shown);
    EXPECT_EQ(picker.pickerView()->titleForRow(c.shown, 0), tandor::UserAgentViewController::userAgentNames()[c.shown]);
  }
  // The idiom is shared by the whole process, so it is put back for the tests that follow.
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
}

TEST(UserAgentPicker, AChoiceIsStoredAtOnceAndAnnounced) {
  testsupport::TempHome home;
  tandor::UserAgentViewController picker;
  picker.view();
  EXPECT_EQ(picker.pickerView()->numberOfRowsInComponent(0), 6);
  EXPECT_EQ(picker.label()->text(),
            "Select the user agent string.\r\nOnly new web pages will inherit the new\r\nuser agent string.");
  Posted changes("changeUserAgent");
  picker.pickerView()->userSelectRow(2, 0);
  // Reloading before the read checks that the choice was really saved and not just held by the
  // picker.
  defaults().reload();
  EXPECT_EQ(defaults().integerForKey("QuilmUserAgent1"), 2);
  // The notification carries the picker itself as its object, and one selection posts it once.
  EXPECT_EQ(changes.objects, std::vector<const void*>{&picker});
}

TEST(TimezonePicker, ListsTheZonesAndOpensOnTheStoredOne) {
  auto names = tandor::TimezoneViewController::timezoneNames();
  // The 28 rows are "Default", "GMT", twelve zones from GMT+1 to GMT+12 and fourteen from GMT-1 to
  // GMT-14. Hence GMT+n is row n + 1 and GMT-n is row n + 13, so GMT-3 is row 16.
  ASSERT_EQ(names.size(), 28u);
  EXPECT_EQ(names[0], "Default");
  EXPECT_EQ(names[1], "GMT");
  EXPECT_EQ(names[2], "GMT+1");
  EXPECT_EQ(names[13], "GMT+12");
  EXPECT_EQ(names[14], "GMT-1");
  EXPECT_EQ(names[27], "GMT-14");

  struct Case {
    std::optional<std::string> stored;
    int shown;
  };
  // A zone outside the list (seeded from a +13 offset) shows "Default" and stays stored.
  for (const Case& c : {Case{std::nullopt, 0}, Case{"GMT-3", 16}, Case{"GMT-13", 26}, Case{"GMT+13", 0}}) {
    testsupport::TempHome home;
    if (c.stored) defaults().setString("QuilmTimezone", *c.stored);
    tandor::TimezoneViewController picker;
    picker.view();
    EXPECT_EQ(picker.pickerView()->selectedRowInComponent(0), c.shown) << c.stored.value_or("unset");
    // Opening the picker must not write anything: an unset zone stays unset and a stored one keeps
    // its text.
    EXPECT_EQ(defaults().stringForKey("QuilmTimezone"), c.stored);
  }
}

// A choice is stored by name, and the next session tells the rendering server.
TEST(TimezonePicker, TheNextSessionCarriesTheChosenZone) {
  testsupport::TempHome home;
  tandor::TimezoneViewController picker;
  picker.view();
  Posted changes("changeTimezone");
  picker.pickerView()->userSelectRow(16, 0);
  EXPECT_EQ(defaults().stringForKey("QuilmTimezone"), "GMT-3");
  EXPECT_EQ(changes.objects.size(), 1u);
  // Row 0 stores the word "Default" and does not remove the entry.
  picker.pickerView()->userSelectRow(0, 0);
  EXPECT_EQ(defaults().stringForKey("QuilmTimezone"), "Default");
  // Row 5 is GMT+4, the last choice before the session starts and so the one that the server
  // should see.
  picker.pickerView()->userSelectRow(5, 0);

  // Port 0 lets the system pick a free port, so the real one has to be read back from the server
  // and given to the session code.
  peers::RenderingServer server("127.0.22.2", 0);
  testsupport::useSessionPort(server.port());
  defaults().setInteger("QuilmPortValue", 7);
  platform::Application::shared().launch();
  auto session = std::make_shared<tandor::UIRemoteViewBrowser>(platform::Rect(0, 0, 1024, 768));
  session->start({{"h", server.address()}, {"appid", "test"}});
  // The session and the server make progress while the run loop runs. The condition tests for an
  // empty list before it calls back(), and the assertion stops the test if no header arrives in
  // time.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return !server.sessions().empty() && server.sessions().back().header.has_value(); },
      testsupport::kPatience));
  auto lines = server.sessions().back().headerLines;
  // Looked up by name, so the position of the line in the header does not matter. The server gets
  // the chosen name with "GMT" turned into "Etc/GMT" and the sign unchanged.
  auto tz = std::find_if(lines.begin(), lines.end(), [](const auto& line) { return line.first == "tz"; });
  ASSERT_NE(tz, lines.end());
  EXPECT_EQ(tz->second, "Etc/GMT+4");
  // Releases the session and then turns the loop once, so that work queued by its end runs while
  // the server and the home still exist.
  session.reset();
  platform::RunLoop::main().poll();
}

}  // namespace
