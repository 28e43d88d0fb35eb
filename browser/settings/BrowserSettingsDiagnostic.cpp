// The network diagnostic run from the settings: a progress alert while the test runs, then the
// results per port with the offer to send them.
#include "browser/settings/BrowserSettingsController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"

namespace tandor {

namespace {

using platform::localized;

// A localised line with "Pass" or "Fail" in place of its "%@".
std::string resultLine(const char* line, bool okay) {
  return platform::text::replaceAll(localized(line), "%@", okay ? "Pass" : "Fail");
}

}  // namespace

void BrowserSettingsController::runDiagnostic() {
  // One diagnostic at a time: a new run replaces the previous one and its alert.
  if (networkTest_) networkTest_->abort();
  if (networkTestProgress_) {
    networkTestProgress_->setDelegate(nullptr);
    networkTestProgress_->dismissWithClickedButtonIndex(-1, false);
  }
  networkTest_ = std::make_unique<NetworkTest>(networkTestPorts_);
  networkTest_->setDelegate(this);
  networkTestProgress_ =
      showAlert(localized("Testing"), localized("0% Completed"), kDiagnosticProgressAlertTag, {localized("Cancel")});
  networkTest_->test();
}

void BrowserSettingsController::testProgressPercentage(NetworkTest&, double fraction) {
  if (!networkTestProgress_) return;
  int percent = static_cast<int>(fraction * 100);
  networkTestProgress_->setMessage(platform::text::format(localized("%i%% completed").c_str(), percent));
}

void BrowserSettingsController::testCompletedResultReason(NetworkTest& test, bool result, const std::string&) {
  if (networkTestProgress_) {
    // Closed in code: the delegate hears no Cancel, so the test and its results stay.
    networkTestProgress_->dismissWithClickedButtonIndex(0, true);
    networkTestProgress_.reset();
  }
  std::string message = localized("The results of your test is as follows:") + "\n" +
                        resultLine("Test (Pass/Fail): %@", result) + "\n" +
                        resultLine("Port 1(Pass/Fail):%@", test.port80Okay()) + "\n" +
                        resultLine("Port 2(Pass/Fail):%@", test.port8081Okay()) + "\n" +
                        resultLine("Port 3(Pass/Fail):%@", test.port443Okay()) + "\n" +
                        resultLine("Port 4(Pass/Fail):%@", test.port40124Okay()) + "\n" +
                        localized("If you like to send the detailed results to support, please click ") + "\"Send\"" +
                        localized(". Otherwise, please click ") + "\"Dismiss\"";
  showAlert(localized("Test Results"), message, kDiagnosticResultsAlertTag, {localized("Dismiss"), localized("Send")});
}

void BrowserSettingsController::endDiagnostic() { networkTest_.reset(); }

}  // namespace tandor
