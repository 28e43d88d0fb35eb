#pragma once
// The rating prompt: counts uses (activations) and significant events per application version
// in user defaults, asks the user to rate the application when its rule holds and the device is
// online, and acts on the answer: "Yes" opens the store's review page, "No" remembers the
// refusal and opens a support mail.
//
// Two process-wide instances: the prompt instance (sharedInstance), which counts, shows the
// alert and hears its answer, and the mail instance (sharedNelvora), which composes the support
// mail. Reports are counted one after another on the prompt instance's own worker, so reports
// made at the same moment are each counted; the alert, its answer and the mail run on the main
// thread.
#include <memory>

#include "common/SharedDefaultsKeys.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/ui/AlertView.h"
#include "shell/SupportMail.h"

namespace tandor {

inline constexpr const char* kNelvoraCurrentVersion = "kNelvoraCurrentVersion";
inline constexpr const char* kNelvoraFirstUseDate = "kNelvoraFirstUseDate";
inline constexpr const char* kNelvoraUseCount = "kNelvoraUseCount";
inline constexpr const char* kNelvoraSignificantEventCount = "kNelvoraSignificantEventCount";
inline constexpr const char* kNelvoraRatedCurrentVersion = "kNelvoraRatedCurrentVersion";
inline constexpr const char* kNelvoraDeclinedToRate = "kNelvoraDeclinedToRate";
inline constexpr const char* kNelvoraReminderRequestDate = "kNelvoraReminderRequestDate";
// Written by the configuration profile and the remote sessions; read here (with kSessionCountKey).
inline constexpr const char* kTimeSpentKey = "ts";

inline constexpr double kNelvoraDaysUntilPrompt = 86400;
inline constexpr long kNelvoraUsesUntilPrompt = 3;
inline constexpr long kNelvoraEventsUntilPrompt = 3;
inline constexpr long kNelvoraSessionCountForEvents = 11;
inline constexpr long kNelvoraTimeSpentForEvents = 3600;
inline constexpr double kNelvoraReminderInterval = 259200;
inline constexpr double kNelvoraOnlineTestTimeoutSeconds = 20.0;

inline constexpr const char* kRateTitle = "Rate %@";
inline constexpr const char* kRateMessage = "We love to have your feedback. Please rate us. Did you enjoy using %@?";
inline constexpr const char* kRateYes = "Yes";
inline constexpr const char* kRateNo = "No";
inline constexpr int kRateYesIndex = 0;
inline constexpr int kRateNoIndex = 1;
inline constexpr const char* kRateAnalyticsAction = "RateApp";
inline constexpr const char* kMailErrorTitle = "Mail Error";
inline constexpr const char* kMailNotConfigured =
    "The email client on your device is not yet configured to send email.";
inline constexpr const char* kMailSendingError = "Error mailing support. %@";
inline constexpr const char* kMailErrorDismiss = "Dismiss";
// Alerts with this tag only inform; an alert delegate ignores their answers.
inline constexpr int kInformationAlertTag = 999999;

class Nelvora : public platform::AlertViewDelegate, public platform::MailComposeViewControllerDelegate {
 public:
  static Nelvora& sharedInstance();
  static Nelvora& sharedNelvora();

  // Reports, from any thread; each returns at once and is counted on the prompt's worker.
  static void appEnteredForeground(bool canPromptForRating);
  static void appLaunched(bool canPromptForRating);
  static void appLaunched() { appLaunched(true); }
  static void userDidSignificantEvent(bool canPromptForRating);
  // The application is about to resign active: the alert goes without an answer.
  static void appWillResignActive();
  static void rateApp();
  // The rule without "sc", "ts" and the reminder test.
  static bool isRatingConditionsMet();

  void incrementUseCount();
  void incrementSignificantEventCount();
  void incrementAndRate(bool canPromptForRating);
  void incrementSignificantEventAndRate(bool canPromptForRating);
  bool ratingConditionsHaveBeenMet() const;
  bool connectedToNetwork() const;
  void showRatingAlert();
  void hideRatingAlert();
  void emailSupport();

  void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;
  void mailComposeControllerDidFinishWithResult(platform::MailComposeViewController& controller,
                                                platform::MailComposeResult result,
                                                const std::optional<platform::MailError>& error) override;

  const std::shared_ptr<platform::AlertView>& ratingAlert() const { return ratingAlert_; }
  void setRatingAlert(std::shared_ptr<platform::AlertView> alert) { ratingAlert_ = std::move(alert); }

  const RatingPromptConfiguration& configuration() const { return configuration_; }
  void setConfiguration(RatingPromptConfiguration configuration) { configuration_ = std::move(configuration); }
  // Blocks until every report made so far has been counted (its alert, if any, is then
  // waiting for the main run loop).
  void waitUntilReportsCounted();

 private:
  enum class Role { Prompt, Mail };
  explicit Nelvora(Role role);
  static void report(void (Nelvora::*count)(bool), bool canPromptForRating);
  void count(bool significantEvent);
  // Hands the alert to the main thread when prompting is allowed, the rule holds and the
  // device is online.
  void promptIfDue(bool canPromptForRating);
  void showMailError(const std::string& message);

  RatingPromptConfiguration configuration_;
  std::shared_ptr<platform::AlertView> ratingAlert_;
  platform::ObserverToken resignObserver_;
  std::unique_ptr<platform::SerialQueue> reports_;  // the prompt instance's counting worker
};

}  // namespace tandor
