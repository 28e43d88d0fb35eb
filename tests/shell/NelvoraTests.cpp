/*
 * Checks when the rating prompt appears, what its answers do, and how support mail is offered
 * after a refusal. Reports of activations and significant events update counts in the user
 * defaults, and a rule over those counts decides whether an alert is shown. Reports are counted
 * apart from the calling code, so the tests wait for the counting and then poll the main run loop
 * before looking. A manual clock supplies the dates, which can therefore be compared exactly.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/services/Analytics.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "shell/Nelvora.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

using namespace tandor;
using platform::AlertView;
using platform::MailComposeViewController;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

namespace {
constexpr const char* kVersion = "1.0.0";  // resources/Info.json
constexpr double kDay = 86400;

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
}  // namespace

class RatingPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RatingPromptConfiguration configuration;
    configuration.storeIdentifier = 412345678;
    configuration.reviewURLTemplate = "tandorstore://reviews/app/APP_ID";
    configuration.supportAddress = "help@tandor.example";
    configuration.faqAddress = "https://tandor.example/faq";
    configuration.onlineTestURL = onlineServer.url("/online");
    // Both accessors are configured because the tests use both: the rule and the alert through
    // sharedInstance(), the mail through sharedNelvora().
    Nelvora::sharedInstance().setConfiguration(configuration);
    Nelvora::sharedNelvora().setConfiguration(configuration);
    AlertView::clearShownAlerts();
    platform::Analytics::shared().clear();
    // Without a mail account a refusal ends in an alert; tests that want the composer switch this
    // on themselves.
    MailComposeViewController::setCanSendMail(false);
    MailComposeViewController::clearSentMessages();
    // The application is shared, and an earlier test may have left it inactive by calling
    // resignActive().
    platform::Application::shared().becomeActive();
  }
  void TearDown() override {
    // Late reports are counted and their alerts shown first, so that hiding also catches a prompt
    // raised by the last one.
    Nelvora::sharedInstance().waitUntilReportsCounted();
    platform::RunLoop::main().poll();
    Nelvora::sharedInstance().hideRatingAlert();
    platform::Device::setIdiom(idiom);
  }

  // Every report so far counted, and its alert (if any) shown.
  void settle() {
    Nelvora::sharedInstance().waitUntilReportsCounted();
    platform::RunLoop::main().poll();
  }
  void activate(bool mayPrompt = true) {
    Nelvora::appEnteredForeground(mayPrompt);
    settle();
  }
  // Events may not prompt by default, so in these tests a prompt comes from an activation.
  void significantEvent(bool mayPrompt = false) {
    Nelvora::userDidSignificantEvent(mayPrompt);
    settle();
  }
  // The counts of this version with the rule met: first use two days ago, three uses and
  // three events, never answered.
  void storeDueCounts() {
    defaults().setString(kNelvoraCurrentVersion, kVersion);
    defaults().setDouble(kNelvoraFirstUseDate, platform::Clock::wallSeconds() - 2 * kDay);
    defaults().setInteger(kNelvoraUseCount, 3);
    defaults().setInteger(kNelvoraSignificantEventCount, 3);
  }
  // Found by title, so mail alerts are left out. Prompts already answered are still included,
  // which lets tests check that no second one appeared.
  std::vector<std::shared_ptr<AlertView>> ratingAlerts() const {
    std::vector<std::shared_ptr<AlertView>> found;
    for (const auto& a : AlertView::shownAlerts()) {
      if (a->title() == "Rate Tandor") found.push_back(a);
    }
    return found;
  }
  std::shared_ptr<AlertView> visibleRatingAlert() const {
    for (const auto& a : ratingAlerts()) {
      if (a->isVisible()) return a;
    }
    return nullptr;
  }
  // A shown prompt, from an activation with the rule met.
  std::shared_ptr<AlertView> promptNow() {
    storeDueCounts();
    activate();
    return visibleRatingAlert();
  }
  std::vector<platform::AnalyticsHit> rateEvents() const {
    std::vector<platform::AnalyticsHit> found;
    for (const auto& hit : platform::Analytics::shared().hits()) {
      // The type is tested first because at() throws on a missing field, and hits of other types
      // need not have an action.
      if (hit.type == "event" && hit.fields.at("action").string() == "RateApp") found.push_back(hit);
    }
    return found;
  }

  testsupport::TempHome home;
  platform::ManualClock clock;
  TestHttpServer onlineServer{[](const TestHttpRequest&) { return TestHttpResponse{}; }};
  platform::UserInterfaceIdiom idiom = platform::Device::idiom();
};

TEST_F(RatingPromptTest, FirstActivationOfAVersionStartsItsCountsWithoutAPrompt) {
  activate();
  EXPECT_EQ(defaults().stringForKey(kNelvoraCurrentVersion), kVersion);
  EXPECT_EQ(defaults().integerForKey(kNelvoraUseCount), 1);
  EXPECT_EQ(defaults().doubleForKey(kNelvoraFirstUseDate), platform::Clock::wallSeconds());
  EXPECT_EQ(defaults().integerForKey(kNelvoraSignificantEventCount), 0);
  EXPECT_TRUE(ratingAlerts().empty());
  // The counts are saved at once.
  platform::UserDefaults saved(home.path() / "Library/Preferences/defaults.plist");
  EXPECT_EQ(saved.integerForKey(kNelvoraUseCount), 1);
}

TEST_F(RatingPromptTest, ThirdActivationADayLaterWithThreeEventsPromptsOnlyWhenOnlineAndAllowed) {
  struct Case {
    const char* name;
    platform::NetworkStatus network;
    bool mayPrompt;
    bool prompts;
  };
  const Case cases[] = {
      {"online", platform::NetworkStatus::ReachableViaWiFi, true, true},
      {"cellular", platform::NetworkStatus::ReachableViaWWAN, true, true},
      {"offline", platform::NetworkStatus::NotReachable, true, false},
      {"not allowed", platform::NetworkStatus::ReachableViaWiFi, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a stored version the next report starts the counts again, so each case begins from
    // nothing.
    for (const char* key :
         {kNelvoraCurrentVersion, kNelvoraFirstUseDate, kNelvoraUseCount, kNelvoraSignificantEventCount}) {
      defaults().removeObjectForKey(key);
    }
    AlertView::clearShownAlerts();
    platform::Reachability::setOverride(c.network);
    for (int i = 0; i < 3; ++i) significantEvent();
    activate(c.mayPrompt);
    // The day passes before the second activation, so only the number of uses, two of the three
    // needed, still holds the prompt back.
    clock.advanceSeconds(kDay);
    activate(c.mayPrompt);
    EXPECT_TRUE(ratingAlerts().empty());
    activate(c.mayPrompt);
    // Being offline or not allowed to prompt stops only the alert; the uses and events are counted
    // all the same.
    EXPECT_EQ(defaults().integerForKey(kNelvoraUseCount), 3);
    EXPECT_EQ(defaults().integerForKey(kNelvoraSignificantEventCount), 3);
    ASSERT_EQ(ratingAlerts().size(), c.prompts ? 1u : 0u);
    if (!c.prompts) continue;
    auto alert = ratingAlerts()[0];
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->message(), "We love to have your feedback. Please rate us. Did you enjoy using Tandor?");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Yes");
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "No");
    EXPECT_EQ(Nelvora::sharedInstance().ratingAlert(), alert);
    // Index -1 is neither Yes nor No: the prompt goes away without an answer, and the next case
    // starts with none on screen.
    alert->dismissWithClickedButtonIndex(-1, false);
  }
}

TEST_F(RatingPromptTest, OnlineTestAsksTheOutsideAddressBypassingTheCache) {
  // The prompt itself is not looked at; the activation matters because it sets off the request,
  // which arrives later.
  promptNow();
  ASSERT_TRUE(
      platform::RunLoop::main().runUntil([&] { return !onlineServer.requests().empty(); }, testsupport::kPatience));
  auto request = onlineServer.requests()[0];
  EXPECT_EQ(request.target, "/online");
  EXPECT_EQ(request.header("Cache-Control"), "no-cache");
}

TEST_F(RatingPromptTest, RuleWeighsSessionsTimeSpentAnswersAndTheReminder) {
  struct Case {
    const char* name;
    std::function<void()> change;
    bool met;       // ratingConditionsHaveBeenMet
    // The plain rule leaves out sc, ts and the reminder date, so the two results differ in the
    // cases that turn on these.
    bool plainMet;  // isRatingConditionsMet
  };
  auto now = [] { return platform::Clock::wallSeconds(); };
  // Each case changes one thing from counts that are due. With no events, sc must be above 10 or
  // ts above 3600. One second short of a day since the first use fails, while an unset date of 0
  // lies far enough back. The reminder limit is 259200 seconds, three days of 86400, and exactly
  // three days is enough.
  const Case cases[] = {
      {"due", [] {}, true, true},
      {"no events, no sc or ts", [] { defaults().setInteger(kNelvoraSignificantEventCount, 0); }, false, false},
      {"sc 10", [] { defaults().setInteger(kNelvoraSignificantEventCount, 0), defaults().setInteger("sc", 10); }, false,
       false},
      {"sc 11", [] { defaults().setInteger(kNelvoraSignificantEventCount, 0), defaults().setInteger("sc", 11); }, true,
       false},
      {"ts 3600", [] { defaults().setInteger(kNelvoraSignificantEventCount, 0), defaults().setInteger("ts", 3600); },
       false, false},
      {"ts 3601", [] { defaults().setInteger(kNelvoraSignificantEventCount, 0), defaults().setInteger("ts", 3601); },
       true, false},
      {"two uses", [] { defaults().setInteger(kNelvoraUseCount, 2); }, false, false},
      {"first use under a day ago", [&] { defaults().setDouble(kNelvoraFirstUseDate, now() - kDay + 1); }, false,
       false},
      {"first use unset", [] { defaults().setDouble(kNelvoraFirstUseDate, 0); }, true, true},
      {"declined", [] { defaults().setBool(kNelvoraDeclinedToRate, true); }, false, false},
      {"rated", [] { defaults().setBool(kNelvoraRatedCurrentVersion, true); }, false, false},
      {"reminder under three days ago", [&] { defaults().setDouble(kNelvoraReminderRequestDate, now() - 259200 + 1); },
       false, true},
      {"reminder three days ago", [&] { defaults().setDouble(kNelvoraReminderRequestDate, now() - 259200); }, true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // storeDueCounts() does not touch these five keys, so a value left by the case before would
    // decide this one.
    for (const char* key :
         {"sc", "ts", kNelvoraDeclinedToRate, kNelvoraRatedCurrentVersion, kNelvoraReminderRequestDate}) {
      defaults().removeObjectForKey(key);
    }
    storeDueCounts();
    // Runs after the due counts are stored, since it overwrites some of them.
    c.change();
    EXPECT_EQ(Nelvora::sharedInstance().ratingConditionsHaveBeenMet(), c.met);
    EXPECT_EQ(Nelvora::isRatingConditionsMet(), c.plainMet);
  }
}

TEST_F(RatingPromptTest, YesOpensTheReviewPageAndThePromptNeverReturnsForThisVersion) {
  auto alert = promptNow();
  ASSERT_NE(alert, nullptr);
  auto& app = platform::Application::shared();
  alert->answer(0);
  EXPECT_FALSE(alert->isVisible());
  ASSERT_FALSE(app.openedURLs().empty());
  // The configured identifier has taken the place of APP_ID in the address template.
  EXPECT_EQ(app.openedURLs().back(), "tandorstore://reviews/app/412345678");
  EXPECT_TRUE(defaults().boolForKey(kNelvoraRatedCurrentVersion));
  auto events = rateEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].fields.at("label").string(), "Yes");
  EXPECT_EQ(events[0].fields.at("value").integerValue(), 1);
  EXPECT_EQ(events[0].fields.at("screenName").string(), "");

  // Time and uses are more than enough by now, so only the stored rating keeps the prompt away.
  // The list still holds the first alert, hence one and not zero.
  clock.advanceSeconds(10 * kDay);
  activate();
  activate();
  EXPECT_EQ(ratingAlerts().size(), 1u);
}

TEST_F(RatingPromptTest, NoRecordsTheRefusalAsksForMailAndANewVersionCountsAfresh) {
  auto alert = promptNow();
  ASSERT_NE(alert, nullptr);
  alert->answer(1);
  EXPECT_TRUE(defaults().boolForKey(kNelvoraDeclinedToRate));
  EXPECT_EQ(defaults().doubleForKey(kNelvoraReminderRequestDate), platform::Clock::wallSeconds());
  auto events = rateEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].fields.at("label").string(), "No");
  // No mail account here: the mail error tells so.
  auto mailError = AlertView::lastShownAlert();
  EXPECT_EQ(mailError->title(), "Mail Error");

  // Ten days is well past the three-day reminder, so it is the recorded refusal that still blocks
  // the prompt.
  clock.advanceSeconds(10 * kDay);
  activate();
  EXPECT_EQ(ratingAlerts().size(), 1u);

  // The counts belonged to an older version: the next report starts this version afresh.
  defaults().setString(kNelvoraCurrentVersion, "0.9");
  // This activation is the first use of the new count, and it clears the refusal and the reminder
  // date along with the old numbers.
  activate();
  EXPECT_EQ(defaults().stringForKey(kNelvoraCurrentVersion), kVersion);
  EXPECT_EQ(defaults().integerForKey(kNelvoraUseCount), 1);
  EXPECT_EQ(defaults().integerForKey(kNelvoraSignificantEventCount), 0);
  EXPECT_FALSE(defaults().boolForKey(kNelvoraDeclinedToRate));
  EXPECT_EQ(defaults().doubleForKey(kNelvoraReminderRequestDate), 0);
  EXPECT_EQ(ratingAlerts().size(), 1u);

  for (int i = 0; i < 3; ++i) significantEvent();
  clock.advanceSeconds(kDay);
  // The second use since the restart, one short of the rule; the next activation makes three and
  // prompts.
  activate();
  activate();
  EXPECT_EQ(ratingAlerts().size(), 2u);
  EXPECT_NE(visibleRatingAlert(), nullptr);
}

TEST_F(RatingPromptTest, EventOfANewVersionLeavesTheFirstUseUnsetSoTheDayHasPassed) {
  defaults().setString(kNelvoraCurrentVersion, "0.9");
  defaults().setBool(kNelvoraRatedCurrentVersion, true);
  defaults().setInteger(kNelvoraUseCount, 7);
  // A first report that is an event, not an activation: it drops the seven old uses and counts
  // itself, but sets no first use date.
  significantEvent();
  EXPECT_EQ(defaults().stringForKey(kNelvoraCurrentVersion), kVersion);
  EXPECT_EQ(defaults().doubleForKey(kNelvoraFirstUseDate), 0);
  EXPECT_EQ(defaults().integerForKey(kNelvoraUseCount), 0);
  EXPECT_EQ(defaults().integerForKey(kNelvoraSignificantEventCount), 1);
  EXPECT_FALSE(defaults().boolForKey(kNelvoraRatedCurrentVersion));

  // The day counts as passed at once...
  defaults().setInteger(kNelvoraUseCount, 3);
  defaults().setInteger(kNelvoraSignificantEventCount, 3);
  EXPECT_TRUE(Nelvora::sharedInstance().ratingConditionsHaveBeenMet());
  // ...until the next report of this version dates the first use.
  significantEvent();
  EXPECT_EQ(defaults().doubleForKey(kNelvoraFirstUseDate), platform::Clock::wallSeconds());
  // The event count is now four, so the rule fails only because the first use has just been dated
  // to this moment.
  EXPECT_FALSE(Nelvora::sharedInstance().ratingConditionsHaveBeenMet());
}

TEST_F(RatingPromptTest, ResigningActiveDismissesThePromptWithoutAnAnswer) {
  auto alert = promptNow();
  ASSERT_NE(alert, nullptr);
  // Leaving the foreground must not count as a No, which would store a refusal and offer support
  // mail.
  platform::Application::shared().resignActive();
  EXPECT_FALSE(alert->isVisible());
  EXPECT_TRUE(rateEvents().empty());
  EXPECT_FALSE(defaults().boolForKey(kNelvoraDeclinedToRate));
  EXPECT_FALSE(defaults().boolForKey(kNelvoraRatedCurrentVersion));
  EXPECT_TRUE(MailComposeViewController::sentMessages().empty());
}

TEST_F(RatingPromptTest, ReportsFromManyThreadsAtOnceAreEachCounted) {
  constexpr int kThreads = 8;
  constexpr int kReportsPerThread = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kReportsPerThread; ++i) {
        // Odd threads report activations and even ones events, so both counters are changed at the
        // same time. Prompting is off, so no alert comes into it.
        if (t % 2) {
          Nelvora::appEnteredForeground(false);
        } else {
          Nelvora::userDidSignificantEvent(false);
        }
      }
    });
  }
  // Joining first makes sure that each report has been handed in before settle() waits for the
  // counting.
  for (auto& thread : threads) thread.join();
  settle();
  // Four threads with 50 reports each give 200 for either counter; a lost update, or a restart of
  // the counts that dropped an earlier report, would leave fewer.
  EXPECT_EQ(defaults().integerForKey(kNelvoraUseCount), kThreads / 2 * kReportsPerThread);
  EXPECT_EQ(defaults().integerForKey(kNelvoraSignificantEventCount), kThreads / 2 * kReportsPerThread);
}

// Adds a visible window with a root screen, which the mail composer needs to be presented on.
class SupportMailTest : public RatingPromptTest {
 protected:
  void SetUp() override {
    // The base runs first, as it sets the configuration and turns mail off.
    RatingPromptTest::SetUp();
    window.setRootViewController(root);
    window.makeKeyAndVisible();
  }
  platform::Window window;
  std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
};

TEST_F(SupportMailTest, BodyHoldsTheRuleTheFAQAndTheThreeParagraphs) {
  EXPECT_EQ(supportMailBody("https://faq.test/"),
            "<br/><br/>------------------------------------------<br/><br/>"
            "Before emailing, you can read our FAQ at https://faq.test/.<br/><br/>"
            "If your issue is not resolved, please be specific about the nature of problem you encountered, help "
            "needed or features you are requesting so we can help better.<br/><br/>"
            "We always try to reply to support email within 3 business days though this may not always be "
            "possible.");
}

TEST_F(SupportMailTest, RefusalWithAMailAccountPresentsTheComposerOnTheRootScreen) {
  // Must come after SetUp, which turned mail off, and before the answer, which decides between
  // composer and alert.
  MailComposeViewController::setCanSendMail(true);
  auto alert = promptNow();
  ASSERT_NE(alert, nullptr);
  alert->answer(1);
  // The cast gives null if the root presents nothing or another kind of screen. The pointer does
  // not keep the composer alive.
  auto* composer = dynamic_cast<MailComposeViewController*>(root->presentedViewController());
  ASSERT_NE(composer, nullptr);
  EXPECT_EQ(composer->message().subject, "Tell us how we can make the app better for you");
  EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{"help@tandor.example"});
  EXPECT_TRUE(composer->message().isHTML);
  EXPECT_EQ(composer->message().body, supportMailBody("https://tandor.example/faq"));
  EXPECT_EQ(composer->modalPresentationStyle(), platform::ModalPresentationStyle::FormSheet);
  EXPECT_EQ(composer->mailComposeDelegate(), &Nelvora::sharedNelvora());

  // Sending also dismisses the composer, so the pointer is not used again after this.
  composer->send();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  ASSERT_EQ(MailComposeViewController::sentMessages().size(), 1u);
  EXPECT_EQ(MailComposeViewController::sentMessages()[0].subject, "Tell us how we can make the app better for you");
}

TEST_F(SupportMailTest, OnThePhoneWhateverTheRootPresentsMakesWayForTheComposer) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
  MailComposeViewController::setCanSendMail(true);
  auto settings = std::make_shared<platform::ViewController>();
  // Occupies the root with another screen; emailSupport() has to dismiss it before the composer
  // can take its place.
  root->presentViewController(settings, false);
  Nelvora::sharedNelvora().emailSupport();
  EXPECT_EQ(settings->presentingViewController(), nullptr);
  EXPECT_NE(dynamic_cast<MailComposeViewController*>(root->presentedViewController()), nullptr);
}

TEST_F(SupportMailTest, MailProblemsShowInformationAlertsThatAnswerNothing) {
  struct Case {
    const char* name;
    bool canSend;
    std::optional<platform::MailError> sendingError;
    std::string message;
  };
  const Case cases[] = {
      {"no mail account", false, std::nullopt, "The email client on your device is not yet configured to send email."},
      {"sending failed", true, platform::MailError{5, "The server refused the message."},
       "Error mailing support. The server refused the message."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlertView::clearShownAlerts();
    // Clears earlier hits, so that a rating event found at the end of the case can only come from
    // this alert.
    platform::Analytics::shared().clear();
    MailComposeViewController::setCanSendMail(c.canSend);
    Nelvora::sharedNelvora().emailSupport();
    // Only the case with an account gets as far as a composer, and a failed sending must take it
    // down before the alert is checked.
    if (c.sendingError) {
      auto* composer = dynamic_cast<MailComposeViewController*>(root->presentedViewController());
      ASSERT_NE(composer, nullptr);
      composer->fail(*c.sendingError);
      EXPECT_EQ(root->presentedViewController(), nullptr);
    }
    auto alert = AlertView::lastShownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Mail Error");
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(alert->tag(), kInformationAlertTag);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Dismiss");
    // Its answer is ignored, whatever the index.
    alert->answer(1);
    EXPECT_TRUE(rateEvents().empty());
    EXPECT_FALSE(defaults().boolForKey(kNelvoraDeclinedToRate));
  }
}
