/*
 * Gives tests of the settings screen a common start and short ways to reach its controls. SetUp
 * fixes the screen, device and network state, which the whole process shares, and subscribes to
 * the listed notifications before the controller exists. A test then calls open(), finds a control
 * by section and row through the table, acts on it and compares `posted`. The cell, segment and
 * button helpers go through `settings`, so open() has to come first. TearDown releases the screen
 * before it undoes the overrides.
 */
#pragma once
// The settings screen loaded on a 320 x 480 phone screen in a fresh home, on Wi-Fi, with a
// recording observer of every notification that the screen posts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/settings/BrowserSettingsController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "tests/support/TempHome.h"

namespace settingstest {

// Every name the settings screen may post.
inline const std::vector<std::string> kPostedNames = {"webpagesViewChanged", "webpagesSelected",
                                                      "fontSizeChanged",     "streamingQualityChanged",
                                                      "toggleJoystick",      "stopFlashSessionImmediately",
                                                      "dataSavingChanged",   "historyDeleted",
                                                      "setProfileCookies",   "userAgentChanged",
                                                      "timezoneChanged",     "printWebPage",
                                                      "selectColor",         "searchText",
                                                      "selectLocation",      "publishURLToFB",
                                                      "shareLinkByMail",     "redrawScreen"};

class SettingsScreenTest : public ::testing::Test {
 public:
  // The first subview of `cell` of type T, or nullptr.
  template <class T>
  static T* control(const std::shared_ptr<platform::TableViewCell>& cell) {
    // Looks at direct children only, so a control nested deeper is not found. The cell must not be
    // null, and the returned pointer belongs to the cell, so it is valid only while something
    // keeps that cell alive.
    for (const auto& view : cell->subviews()) {
      if (auto* found = dynamic_cast<T*>(view.get())) return found;
    }
    return nullptr;
  }

 protected:
  void SetUp() override {
    platform::RunLoop::main();
    platform::Screen::main().setScale(1);
    platform::Screen::main().setSize({320, 480});
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
    platform::Reachability::setOverride(platform::NetworkStatus::ReachableViaWiFi);
    // Shown alerts outlive a test. Without this, lastAlert() could return one that an earlier test
    // raised.
    platform::AlertView::clearShownAlerts();
    for (const auto& name : kPostedNames) {
      // Names are appended in the order posted, repeats included. A name missing from kPostedNames
      // goes unrecorded, so a new notification has to be added there before a test can check it.
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, [this](const platform::Notification& n) { posted.push_back(n.name); }));
    }
  }
  void TearDown() override {
    // Goes first, so that the controller ends under the same screen and network state it ran with.
    // The final poll runs what its release may have queued.
    settings.reset();
    platform::Reachability::setOverride(std::nullopt);
    platform::Screen::main().setSize({0, 0});
    platform::RunLoop::main().poll();
  }

  static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

  // Makes the screen and loads its view, as the browser screen hands it the mode names.
  tandor::BrowserSettingsController& open() {
    settings = std::make_shared<tandor::BrowserSettingsController>();
    settings->setModeViewsData({"Tabs", "Full", "Split"});
    settings->view();
    return *settings;
  }

  std::shared_ptr<platform::TableViewCell> cell(int section, int row) {
    // The helpers take section before row, while forRow takes row before section.
    return settings->tblView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row, section));
  }

  platform::SegmentedControl* segments(int section, int row) {
    return control<platform::SegmentedControl>(cell(section, row));
  }
  platform::Button* button(int section, int row) { return control<platform::Button>(cell(section, row)); }

  static std::shared_ptr<platform::AlertView> lastAlert() { return platform::AlertView::lastShownAlert(); }

  // The home is declared first and so is destroyed last. The tokens go before the vector that
  // their callbacks fill.
  testsupport::TempHome home;
  std::shared_ptr<tandor::BrowserSettingsController> settings;
  std::vector<std::string> posted;
  std::vector<platform::ObserverToken> tokens;
};

}  // namespace settingstest
