/*
 * Decides when to ask for a rating, from counts kept in user defaults, and carries out the answer.
 * Reports go through report() to a serial worker, where count() updates the counters and
 * promptIfDue() tests the rule and the network before passing the alert to the main thread. The
 * answer arrives in alertViewClickedButtonAtIndex(), which stores it and opens either the review
 * page or, through the second instance, a support mail. A change of CFBundleVersion starts the
 * counts and answers afresh. The counters are read, raised and written back in separate steps, so
 * they rely on the worker for their order.
 */
#include "shell/Nelvora.h"

#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"

namespace tandor {
namespace {
platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// Every write of the prompt's keys is saved at once.
void store(const char* key, platform::Value value) {
  defaults().setObject(key, std::move(value));
  defaults().synchronize();
}

std::string withAppName(const char* key) {
  return platform::text::replaceAll(platform::localized(key), "%@", platform::Bundle::infoString("CFBundleName"));
}

// The plain part of the rule: a day since the first use, three uses, and no answer yet for
// this version. A first-use date of 0 counts as 1970 and passes.
bool usedLongEnoughAndUnanswered(double now) {
  // Dates are in seconds: with a first use at 1000000, this test passes from 1086400 on.
  if (now - defaults().doubleForKey(kNelvoraFirstUseDate) < kNelvoraDaysUntilPrompt) return false;
  if (defaults().integerForKey(kNelvoraUseCount) < kNelvoraUsesUntilPrompt) return false;
  return true;
}

bool answeredThisVersion() {
  return defaults().boolForKey(kNelvoraDeclinedToRate) || defaults().boolForKey(kNelvoraRatedCurrentVersion);
}

// The screen that presents the support mail: the root screen of the key window.
std::shared_ptr<platform::ViewController> rootScreen() {
  auto* window = platform::Application::shared().keyWindow();
  return window ? window->rootViewController() : nullptr;
}
}  // namespace

// Both roles load the configuration, but only the prompt instance gets a worker and the resign
// observer; in the mail instance reports_ stays null.
Nelvora::Nelvora(Role role) : configuration_(RatingPromptConfiguration::fromResources()) {
  if (role != Role::Prompt) return;
  reports_ = std::make_unique<platform::SerialQueue>();
  resignObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::UIApplicationWillResignActiveNotification,
      [](const platform::Notification&) { appWillResignActive(); });
}

Nelvora& Nelvora::sharedInstance() {
  // Never deleted, so the reference that queued reports capture and the pointer handed to the main
  // thread stay valid.
  static Nelvora* prompt = new Nelvora(Role::Prompt);  // lives as long as the process
  return *prompt;
}

Nelvora& Nelvora::sharedNelvora() {
  static Nelvora* mail = new Nelvora(Role::Mail);
  return *mail;
}

void Nelvora::report(void (Nelvora::*count)(bool), bool canPromptForRating) {
  auto& prompt = sharedInstance();
  // The member pointer picks the use or the event path; both run on the one serial queue, so two
  // reports cannot both read a count of 2 and both store 3.
  prompt.reports_->async([&prompt, count, canPromptForRating] { (prompt.*count)(canPromptForRating); });
}

void Nelvora::appEnteredForeground(bool canPromptForRating) { report(&Nelvora::incrementAndRate, canPromptForRating); }

void Nelvora::appLaunched(bool canPromptForRating) { report(&Nelvora::incrementAndRate, canPromptForRating); }

void Nelvora::userDidSignificantEvent(bool canPromptForRating) {
  report(&Nelvora::incrementSignificantEventAndRate, canPromptForRating);
}

void Nelvora::waitUntilReportsCounted() {
  if (reports_) reports_->waitUntilIdle();
}

void Nelvora::incrementAndRate(bool canPromptForRating) {
  incrementUseCount();
  promptIfDue(canPromptForRating);
}

void Nelvora::incrementSignificantEventAndRate(bool canPromptForRating) {
  incrementSignificantEventCount();
  promptIfDue(canPromptForRating);
}

void Nelvora::promptIfDue(bool canPromptForRating) {
  // The order matters: connectedToNetwork() can send a request, so it runs only once prompting is
  // allowed and the rule holds.
  if (canPromptForRating && ratingConditionsHaveBeenMet() && connectedToNetwork()) {
    platform::RunLoop::main().performOnMainThread([this] { showRatingAlert(); });
  }
}

void Nelvora::incrementUseCount() { count(false); }

void Nelvora::incrementSignificantEventCount() { count(true); }

void Nelvora::count(bool significantEvent) {
  std::string version = platform::Bundle::infoString("CFBundleVersion");
  auto stored = defaults().stringForKey(kNelvoraCurrentVersion);
  // With no version stored yet, the current one is stored and also taken as the stored one, so the
  // unchanged-version branch below runs and raises the counter from there.
  if (!stored) {
    store(kNelvoraCurrentVersion, version);
    stored = version;
  }
  double now = platform::Clock::wallSeconds();
  if (*stored == version) {
    // A date of 0 means unset, as after an event that was the first report of a new version; the
    // next report then fills it in.
    if (defaults().doubleForKey(kNelvoraFirstUseDate) == 0) store(kNelvoraFirstUseDate, now);
    const char* counter = significantEvent ? kNelvoraSignificantEventCount : kNelvoraUseCount;
    store(counter, static_cast<long>(defaults().integerForKey(counter) + 1));
  } else {
    // A new version: its counts start afresh. An event leaves the first-use date unset.
    store(kNelvoraCurrentVersion, version);
    store(kNelvoraFirstUseDate, significantEvent ? 0.0 : now);
    store(kNelvoraUseCount, significantEvent ? 0L : 1L);
    store(kNelvoraSignificantEventCount, significantEvent ? 1L : 0L);
    store(kNelvoraRatedCurrentVersion, false);
    store(kNelvoraDeclinedToRate, false);
    store(kNelvoraReminderRequestDate, 0.0);
  }
  defaults().synchronize();
}

bool Nelvora::ratingConditionsHaveBeenMet() const {
  double now = platform::Clock::wallSeconds();
  if (!usedLongEnoughAndUnanswered(now)) return false;
  std::int64_t events = defaults().integerForKey(kNelvoraSignificantEventCount);
  // Eleven sessions stand in for the three events, whatever the event count is.
  if (defaults().objectForKey(kSessionCountKey) &&
      defaults().integerForKey(kSessionCountKey) >= kNelvoraSessionCountForEvents) {
    events = kNelvoraEventsUntilPrompt;
  }
  bool enoughEvents = events >= kNelvoraEventsUntilPrompt;
  if (defaults().objectForKey(kTimeSpentKey)) {
    // More than 3600 also stands in for the events; exactly 3600 does not.
    enoughEvents = enoughEvents || defaults().integerForKey(kTimeSpentKey) > kNelvoraTimeSpentForEvents;
  }
  if (!enoughEvents || answeredThisVersion()) return false;
  // The interval of 259200 seconds is three days; the date of 0 that a new version stores passes.
  return now - defaults().doubleForKey(kNelvoraReminderRequestDate) >= kNelvoraReminderInterval;
}

bool Nelvora::isRatingConditionsMet() {
  return usedLongEnoughAndUnanswered(platform::Clock::wallSeconds()) &&
         defaults().integerForKey(kNelvoraSignificantEventCount) >= kNelvoraEventsUntilPrompt && !answeredThisVersion();
}

bool Nelvora::connectedToNetwork() const {
  auto status = platform::Reachability::currentStatus();
  if (status == platform::NetworkStatus::NotReachable) return false;
  // The probe request is sent and its answer ignored; the test is whether it could be made.
  auto url = platform::Url::parse(configuration_.onlineTestURL);
  // An address that does not parse or has another scheme counts as offline, so a wrong
  // onlineTestURL in the configuration keeps the prompt from appearing.
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return false;
  platform::HttpRequest probe;
  probe.url = url->string();
  probe.bypassCache = true;
  probe.timeoutSeconds = kNelvoraOnlineTestTimeoutSeconds;
  platform::HttpClient::shared().start(std::move(probe), {});
  return true;
}

void Nelvora::showRatingAlert() {
  auto alert = std::make_shared<platform::AlertView>(withAppName(kRateTitle), withAppName(kRateMessage), this,
                                                     platform::localized(kRateYes),
                                                     std::vector<std::string>{platform::localized(kRateNo)});
  // Kept so that hideRatingAlert() can find the alert when the application resigns active.
  setRatingAlert(alert);
  alert->show();
}

void Nelvora::hideRatingAlert() {
  // Index -1 matches neither kRateYesIndex nor kRateNoIndex, so even if the delegate hears of it,
  // nothing is stored and the question can come up again.
  if (ratingAlert_ && ratingAlert_->isVisible()) ratingAlert_->dismissWithClickedButtonIndex(-1, false);
}

void Nelvora::appWillResignActive() { sharedInstance().hideRatingAlert(); }

void Nelvora::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) {
  if (alert.tag() == kInformationAlertTag) return;
  if (buttonIndex == kRateNoIndex) {
    CommonUtils::analyticsTrackEventActionEventLabelEventValue("", kRateAnalyticsAction, kRateNo, platform::Value(1));
    // Stored before the mail is tried, so the refusal holds for this version even when
    // emailSupport() returns early.
    store(kNelvoraDeclinedToRate, true);
    sharedNelvora().emailSupport();
    store(kNelvoraReminderRequestDate, platform::Clock::wallSeconds());
  } else if (buttonIndex == kRateYesIndex) {
    CommonUtils::analyticsTrackEventActionEventLabelEventValue("", kRateAnalyticsAction, kRateYes, platform::Value(1));
    rateApp();
  }
}

void Nelvora::rateApp() {
  auto address = reviewAddress(sharedInstance().configuration());
  store(kNelvoraRatedCurrentVersion, true);
  platform::Application::shared().openURL(address);
}

void Nelvora::emailSupport() {
  if (!platform::MailComposeViewController::canSendMail()) {
    showMailError(platform::localized(kMailNotConfigured));
    return;
  }
  auto root = rootScreen();
  if (!root) {
    platform::logWarning("rating prompt: no root screen to present the support mail on");
    return;
  }
  auto composer = std::make_shared<platform::MailComposeViewController>();
  composer->setMailComposeDelegate(this);
  composer->setMessageBody(supportMailBody(configuration_.faqAddress), true);
  composer->setToRecipients({configuration_.supportAddress});
  composer->setSubject(platform::localized(kSupportMailSubject));
  composer->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
  // Off the iPad, whatever the root screen already presents is taken down first, without
  // animation, to make room for the composer.
  if (!platform::Device::isPad()) root->dismissViewController(false);
  root->presentViewController(composer, true);
}

void Nelvora::mailComposeControllerDidFinishWithResult(platform::MailComposeViewController& controller,
                                                       platform::MailComposeResult,
                                                       const std::optional<platform::MailError>& error) {
  // The result is ignored: sent, saved and cancelled mails end alike, and only an error brings up
  // an alert.
  if (auto* root = controller.presentingViewController()) root->dismissViewController(true);
  if (error) {
    showMailError(platform::text::replaceAll(platform::localized(kMailSendingError), "%@", error->description));
  }
}

void Nelvora::showMailError(const std::string& message) {
  auto alert = std::make_shared<platform::AlertView>(platform::localized(kMailErrorTitle), message, this,
                                                     platform::localized(kMailErrorDismiss));
  // Dismiss takes the same first button place as Yes, index 0; without the tag, closing this alert
  // would be taken as a rating answer and call rateApp().
  alert->setTag(kInformationAlertTag);
  alert->show();
}

}  // namespace tandor
