/*
 * Checks which settings are written when the controller is constructed, what its getters return
 * for stored and absent keys, and how a browser's user agent is picked by type and device. The
 * controller tests fill the stored settings in a temporary home first and construct the controller
 * afterwards, because construction is when the first-run values are written. The stored engine key
 * decides whether that happens: absent means a first run, present leaves the other keys alone. The
 * user agent functions take all they need as arguments and use no stored settings.
 */
#include "browser/settings/BrowserSettingsController.h"

#include <gtest/gtest.h>

#include "browser/settings/SettingsKeys.h"
#include "browser/settings/UserAgentTable.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TempHome.h"

namespace {

using tandor::BrowserSettingsController;

TEST(BrowserSettingsController, FirstRunWritesTheSessionDefaultsAndReadsStoredValues) {
  testsupport::TempHome home;
  auto& defaults = platform::UserDefaults::standard();
  // A number and two strings are stored beforehand, so the getters are also shown to read numbers
  // kept as text: "0.3" comes back as 0.3.
  defaults.setInteger("QuilmPortValue", 3);
  defaults.setString("QuilmPrivateBrowsing", "0");
  defaults.setString("QuilmBrightness", "0.3");
  BrowserSettingsController settings;
  EXPECT_EQ(defaults.integerForKey("QuilmFlashEngineV2"), 3);
  EXPECT_EQ(defaults.integerForKey("QuilmKinetic"), 0);
  EXPECT_EQ(defaults.integerForKey("QuilmPortValue"), 3);  // a stored port stays
  EXPECT_EQ(defaults.integerForKey("QuilmWifiStreamingQuality"), 3);
  EXPECT_EQ(defaults.integerForKey("QuilmMobileStreamingQuality"), 2);
  EXPECT_EQ(defaults.integerForKey("QuilmActiveMode"), 0);
  // Stored state holds from the first read: private browsing is on here.
  EXPECT_EQ(settings.PRIVATE_BROWSING(), 0);
  EXPECT_FLOAT_EQ(settings.brightnessValue(), 0.3f);
  EXPECT_EQ(settings.WIFI_STREAMING_QUALITY(), 3);
  EXPECT_EQ(settings.PORTVALUE(), 3);
  EXPECT_EQ(settings.ROTATION_LOCK(), 1);
}

TEST(BrowserSettingsController, AbsentKeysGiveTheirDefaults) {
  testsupport::TempHome home;
  platform::UserDefaults::standard().setInteger("QuilmFlashEngineV2", 1);  // not a first run
  BrowserSettingsController settings;
  EXPECT_EQ(settings.PRIVATE_BROWSING(), 1);
  EXPECT_EQ(settings.FLASH_AUTO_DETECT(), 1);
  EXPECT_EQ(settings.GAMINGKEYBOARD(), 1);
  EXPECT_EQ(settings.GAMINGJOYSTICK(), 3);
  EXPECT_EQ(settings.POPUPVALUE(), 1);
  EXPECT_EQ(settings.dataSaving(), 1);
  // The Wi-Fi quality reads 0 here, not the 3 of a first run, since that 3 is a written value and
  // not a fallback of the getter.
  EXPECT_EQ(settings.WIFI_STREAMING_QUALITY(), 0);
  EXPECT_FALSE(platform::UserDefaults::standard().objectForKey("QuilmActiveMode"));
}

TEST(UserAgentTable, DeviceTypesUseTheStoredAgentOnlyOnTheirOwnIdiom) {
  std::optional<std::string> stored = "Stored/1.0";
  // Type 3 belongs to the iPad and type 5 to the iPhone. On the other device, or with nothing
  // stored, a built-in agent is returned.
  EXPECT_EQ(tandor::userAgentString(3, true, stored), "Stored/1.0");
  EXPECT_NE(tandor::userAgentString(3, false, stored), "Stored/1.0");
  EXPECT_TRUE(tandor::userAgentString(3, false, stored)->find("iPad") != std::string::npos);
  EXPECT_EQ(tandor::userAgentString(5, false, stored), "Stored/1.0");
  EXPECT_TRUE(tandor::userAgentString(5, false, std::nullopt)->find("iPhone") != std::string::npos);
  EXPECT_TRUE(tandor::userAgentString(1, true, stored)->find("Firefox/33.0") != std::string::npos);
  // Types outside the table, here 6 and -1, give no agent at all, so callers have to check before
  // using the result.
  EXPECT_FALSE(tandor::userAgentString(6, true, stored));
  EXPECT_FALSE(tandor::userAgentString(-1, true, stored));
  EXPECT_EQ(tandor::defaultUserAgentType(true), 3);
  EXPECT_EQ(tandor::defaultUserAgentType(false), 5);
}

}  // namespace
