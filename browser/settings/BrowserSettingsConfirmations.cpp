// The settings that ask before they act: the engine and local-access changes (which end a
// running remote session) and the clearing of cookies, history and cache; and the one alert
// handler that answers every alert of the settings screen by its tag.
#include "browser/settings/BrowserSettingsController.h"

#include "browser/settings/SettingsKeys.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/net/URLCache.h"
#include "session/input/InputDefaultsKeys.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {

namespace {

using platform::localized;

// These are the segment indexes of the engine row and also the numbers stored under
// QuilmFlashEngineV2. Reordering the segments would change the meaning of values already stored.
constexpr int kEngineV1 = 0, kEngineV2 = 1, kEngineV3 = 2, kEngineV4 = 3;
// Likewise the segment indexes of the local-access row, stored as they are under
// QuilmDirectAccess.
constexpr int kAccessIP = 0, kAccessOff = 1, kAccessForward = 2;

int storedOr(const char* key, int fallback) {
  auto& defaults = platform::UserDefaults::standard();
  return defaults.objectForKey(key) ? static_cast<int>(defaults.integerForKey(key)) : fallback;
}

// The text returned is a key for localized(), not yet translated. The default case covers v1 and
// also any number outside the known engines.
const char* engineMessage(int engine) {
  switch (engine) {
    case kEngineV2: return "v2 Vantor engine selected with kinetic scroll off.";
    case kEngineV3: return "v3 Vantor engine selected with kinetic scroll on.";
    case kEngineV4:
      return "Latest v4 Vantor engine. Select older engine if our next generation v4 engine does not work for your "
             "network for viewing Flash.";
    default:
      return "Older v1 Vantor engine selected. Use v1 only if other engine does not work for your network for "
             "viewing Flash.";
  }
}

}  // namespace

// --- Engine -------------------------------------------------------------------------------

void BrowserSettingsController::selectFlashEngine(platform::SegmentedControl& control) {
  // The choice is only remembered here. Nothing is stored until the alert is answered, when
  // confirmFlashEngineSelection() picks it up. selectDirectAccess() uses the same member, so a
  // single question can be open at a time.
  tempIndexSelected_ = control.selectedSegmentIndex();
  // The order of the buttons matters: the alert handler takes index 0 as "Yes" and anything else
  // as a refusal.
  showAlert(localized("Vantor Engine Version"),
            localized("Any current Flash session will terminate immediately if you switch engines. Do you want to "
                      "proceed?"),
            kEngineChangeAlertTag, {localized("Yes"), localized("No")});
}

void BrowserSettingsController::confirmFlashEngineSelection() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(QuilmFlashEngineV2, tempIndexSelected_);
  defaults.synchronize();
  // Read back from the store, so that the kinetic setting and the message below follow what was
  // really saved.
  int engine = static_cast<int>(defaults.integerForKey(QuilmFlashEngineV2));
  // Kinetic scrolling only runs on the v3 and v4 engines.
  defaults.setInteger(QuilmKinetic, engine == kEngineV3 || engine == kEngineV4 ? 0 : 1);
  defaults.synchronize();
  // This tag has no case of its own in the alert handler, so dismissing the message triggers
  // nothing further.
  showAlert(localized("Vantor Engine Version"), localized(engineMessage(engine)), kSettingInformationAlertTag,
            {localized("Dismiss")});
}

// --- Local access -------------------------------------------------------------------------

void BrowserSettingsController::selectDirectAccess(platform::SegmentedControl& control) {
  tempIndexSelected_ = control.selectedSegmentIndex();
  // A missing engine counts as v1 here, the strictest reading: both IP and FWD are then refused.
  int engine = storedOr(QuilmFlashEngineV2, 0);
  // The v2 engine is let through although the refusal names only v3 and v4.
  const char* refusal = nullptr;
  // IP fails on v1 alone, while forwarding needs exactly v4: with v3 stored (2), IP goes on to the
  // question and FWD is refused. "Off" matches neither test, so it can be chosen with any engine.
  if (tempIndexSelected_ == kAccessIP && engine == kEngineV1) {
    refusal = "Local Access is only supported in new v3 or v4 engine. Select v3 or v4 Vantor engine first.";
  } else if (tempIndexSelected_ == kAccessForward && engine != kEngineV4) {
    refusal = "Local Access through forwarding is only supported in new v4 engine. Select v4 Vantor engine first.";
  }
  if (refusal) {
    // A refused choice ends here with the segment moved to "Off". The question is never asked, so
    // confirmDirectAccess() cannot store the refused value.
    selectQuietly(&control, kAccessOff);
    showAlert(localized("Local Access"), localized(refusal), kSettingRefusedAlertTag, {localized("Dismiss")});
    return;
  }
  showAlert(localized("Local Access"),
            localized("Any current Flash session will terminate immediately if you change Local Access settings. Do "
                      "you want to proceed?"),
            kLocalAccessAlertTag, {localized("Yes"), localized("No")});
}

void BrowserSettingsController::confirmDirectAccess() {
  // Turning access off needs no warning and is stored without a message.
  if (tempIndexSelected_ == kAccessIP || tempIndexSelected_ == kAccessForward) {
    showAlert(localized("Local Access"),
              localized("This experimental feature allows you to view Flash video or sites that blocks access to IP "
                        "addresses outside your country or Intranet. Increases bandwidth usage and degrade "
                        "performance. Turn off when not needed. "),
              kSettingInformationAlertTag, {localized("Dismiss")});
  }
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(QuilmDirectAccess, tempIndexSelected_);
  defaults.synchronize();
}

// --- Clearing -----------------------------------------------------------------------------

void BrowserSettingsController::askToClear(ClearKind kind, const std::string& title, const std::string& message) {
  // The alert reports just a button and a tag, and the four clearing questions share one tag. This
  // member carries the kind of data across to deleteWebPageData(), so it must be set before the
  // alert is shown.
  pendingClearKind_ = kind;
  showAlert(localized(title), localized(message), kClearDataAlertTag, {localized("Clear"), localized("Cancel")});
}

void BrowserSettingsController::deleteCookies() {
  askToClear(kClearCookies, "Clear Cookies", "Are you sure you want to clear all cookies?");
}
void BrowserSettingsController::deleteHistory() {
  askToClear(kClearHistory, "Clear History", "Are you sure you want to clear all history?");
}
void BrowserSettingsController::clearCache() {
  askToClear(kClearCache, "Clear Cache", "Are you sure you want to clear all cache data?");
}
void BrowserSettingsController::clearAll() {
  askToClear(kClearAll, "Clear All", "Are you sure you want to clear all cookies, history and cache data?");
}

// Runs after the user has pressed "Clear" and acts on whatever askToClear() last recorded. A kind
// that is not listed clears nothing and shows no message.
void BrowserSettingsController::deleteWebPageData() {
  auto& center = platform::NotificationCenter::defaultCenter();
  auto result = [this](const char* title, const char* message) {
    showAlert(localized(title), localized(message), 0, {localized("Dismiss")});
  };
  switch (pendingClearKind_) {
    case kClearCookies:
      // The store is emptied before the notification goes out, so that a listener looking at the
      // cookies finds them gone.
      platform::CookieStore::shared().deleteAllCookies();
      result("Clear Cookies", "All cookies have been cleared.");
      center.post(kSetProfileCookiesNotification, this);
      break;
    case kClearHistory:
      // The screen holds no history itself; this notification is its whole part in the clearing.
      center.post(kHistoryDeletedNotification, this);
      result("Clear History", "Your history data has been cleared.");
      break;
    case kClearCache:
      platform::URLCache::sharedURLCache()->removeAllCachedResponses();
      result("Clear Cache", "All cache data have been cleared.");
      break;
    case kClearAll:
      // The steps are repeated here rather than run through the cases above, since each of those
      // shows its own result alert and the user should see one.
      platform::CookieStore::shared().deleteAllCookies();
      platform::URLCache::sharedURLCache()->removeAllCachedResponses();
      center.post(kHistoryDeletedNotification, this);
      result("Clear All", "All your history, cookies and cache have been cleared.");
      center.post(kSetProfileCookiesNotification, this);
      break;
    default: break;
  }
}

// --- Answers ------------------------------------------------------------------------------

void BrowserSettingsController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) {
  auto& center = platform::NotificationCenter::defaultCenter();
  // One object is the delegate of several alerts, so the tag is what tells which question was
  // answered.
  switch (alert.tag()) {
    case kDiagnosticProgressAlertTag:
      // Any button on the progress alert cancels the test. The test is stopped before its pointer
      // is dropped, and the check covers the case where none is held any more.
      if (networkTest_) networkTest_->abort();
      networkTest_.reset();
      networkTestProgress_.reset();
      break;
    case kDiagnosticResultsAlertTag:
      // Button 1 asks for the report, which needs networkTest_ and so comes before
      // endDiagnostic(). Both answers end the diagnostic.
      if (buttonIndex == 1 && networkTest_) networkTest_->report();
      endDiagnostic();
      break;
    case kClearDataAlertTag:
      if (buttonIndex == 0) deleteWebPageData();
      break;
    case kEngineChangeAlertTag:
      if (buttonIndex == 0) {
        // The new engine is stored before the notification is posted, so a listener that reads the
        // settings while stopping the session sees the new value.
        confirmFlashEngineSelection();
        center.post(kStopFlashSessionImmediatelyNotification, this);
      } else {
        // The segment already moved when it was tapped, so it is set back to the stored engine:
        // with 3 stored and "v2" tapped, "No" returns it to "v4".
        selectQuietly(segmentedFlashEngine_.get(), storedOr(QuilmFlashEngineV2, 3));
      }
      break;
    case kLocalAccessAlertTag:
      if (buttonIndex == 0) {
        confirmDirectAccess();
        center.post(kStopFlashSessionImmediatelyNotification, this);
      } else {
        // As with the engine, "No" restores the stored access mode, or "Off" when there is none.
        selectQuietly(segmentedDirectAccess_.get(), storedOr(QuilmDirectAccess, kAccessOff));
      }
      break;
    // Two tags share each side's handling; the flag is true for the left control and false for the
    // right. The alert is passed along with its tag.
    case kLeftKeysAlertTag:
    case kLeftThenRightKeysAlertTag: processControlInputLeftControlButtonIndex(alert, true, buttonIndex); break;
    case kRightKeysAlertTag:
    case kRightAfterLeftKeysAlertTag: processControlInputLeftControlButtonIndex(alert, false, buttonIndex); break;
    default: break;
  }
}

}  // namespace tandor
