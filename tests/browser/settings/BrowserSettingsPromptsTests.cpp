// The settings that run a dialogue: the network diagnostic against a loopback web service and
// rendering server, the game-key prompts and the support mail.
#include <gtest/gtest.h>

#include <atomic>

#include "common/ServiceHost.h"
#include "platform/foundation/Clock.h"
#include "platform/services/Analytics.h"
#include "platform/services/MailComposeViewController.h"
#include "tests/browser/settings/SettingsScreenFixture.h"
#include "tests/peers/RenderingServer.h"
#include "tests/support/OneConnectionPeer.h"
#include "tests/support/Patience.h"
#include "tests/support/TestHttpServer.h"

namespace {

using settingstest::SettingsScreenTest;

// One loopback address serves the web service and the rendering server, and the first reply of the
// service names it as the host to test.
constexpr const char* kAddress = "127.0.22.1";

// --- Diagnostic -------------------------------------------------------------------------------

class DiagnosticTest : public SettingsScreenTest {
 protected:
  // The base class sets up first. The service host must point at the local server before a run
  // starts, and earlier analytics hits are dropped so that a later hit can only come from this
  // test.
  void SetUp() override {
    SettingsScreenTest::SetUp();
    tandor::setServiceHost(service.hostAndPort());
    platform::Analytics::shared().clear();
  }
  // Runs the diagnostic with one echoing port ("8081") among refused ones.
  tandor::NetworkTest& start() {
    // The reference returned is good only while the screen keeps the test: networkTest() is null
    // after "Cancel" and after "Send", and must not be followed from then on.
    auto& screen = open();
    int refused = testsupport::closedLoopbackPort();
    // Only the second port has a listener, so the results must show Port 2 as passed and ports 1,
    // 3 and 4 as failed.
    screen.setNetworkTestPorts({refused, echo.port(), refused, refused});
    button(1, 5)->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    return *screen.networkTest();
  }
  // Carries the run through its echoing port to the end.
  void finish(tandor::NetworkTest& test) {
    // Connecting happens in real time, so the loop runs until phase 7 and 57 percent are reached.
    // Only then is the manual clock moved, one ping interval for each block, and the loop runs
    // again until the results alert, tag 2, appears. A wait that outlasts the patience limit fails
    // the test instead of hanging it.
    auto& loop = platform::RunLoop::main();
    ASSERT_TRUE(
        loop.runUntil([&] { return test.phase() == 7 && test.currentPercentage() >= 57; }, testsupport::kPatience));
    for (int block = 0; block < tandor::NetworkTest::kBlockCount; ++block) {
      clock.advanceSeconds(tandor::NetworkTest::kPingInterval);
    }
    ASSERT_TRUE(loop.runUntil([&] { return lastAlert() && lastAlert()->tag() == 2; }, testsupport::kPatience));
  }

  // Declared before the service, whose handler uses it, so it is built earlier and destroyed later
  // than the server.
  std::atomic<int> replies{0};
  testsupport::TestHttpServer service{
      [this](const testsupport::TestHttpRequest&) {
        // The counter is compared before it is raised: the first request sees 0 and gets the reply
        // with a host, and later ones get the reply without it.
        return testsupport::TestHttpResponse{
            .status = 200, .body = replies++ == 0 ? R"({"r":"first","h":"127.0.22.1"})" : R"({"r":"second"})"};
      },
      kAddress};
  peers::RenderingServer echo{kAddress, 0};
  platform::ManualClock clock;
};

TEST_F(DiagnosticTest, ProgressThenResultsPerPortAndSendReports) {
  auto& test = start();
  auto progress = lastAlert();
  ASSERT_EQ(progress->tag(), 3);
  EXPECT_EQ(progress->title(), "Testing");
  EXPECT_EQ(progress->buttonTitleAtIndex(0), "Cancel");
  finish(test);
  // The progress alert must be taken down and forgotten before the results are shown, or two
  // alerts would stand at once.
  EXPECT_FALSE(progress->isVisible());
  EXPECT_FALSE(settings->networkTestProgress());
  EXPECT_NE(progress->message(), "0% Completed");  // the run's progress was shown

  auto results = lastAlert();
  EXPECT_EQ(results->title(), "Test Results");
  // One passing port out of four is enough here for the overall "Pass".
  EXPECT_EQ(results->message(),
            "The results of your test is as follows:\n"
            "Test (Pass/Fail): Pass\n"
            "Port 1(Pass/Fail):Fail\n"
            "Port 2(Pass/Fail):Pass\n"
            "Port 3(Pass/Fail):Fail\n"
            "Port 4(Pass/Fail):Fail\n"
            "If you like to send the detailed results to support, please click \"Send\". Otherwise, please click "
            "\"Dismiss\"");
  // Nothing is reported while the results are merely shown; the hit appears only once "Send" is
  // answered.
  EXPECT_TRUE(platform::Analytics::shared().hits().empty());
  results->answer(1);  // "Send"
  ASSERT_FALSE(platform::Analytics::shared().hits().empty());
  EXPECT_EQ(platform::Analytics::shared().hits().back().fields["action"].string(), "diagnosticresult");
  EXPECT_FALSE(settings->networkTest());
}

TEST_F(DiagnosticTest, ProgressMessageTruncatesThePercentage) {
  auto& test = start();
  // The progress is a fraction of one and is cut, not rounded: 0.999 gives 99, so the alert does
  // not claim 100 before the run is done.
  settings->testProgressPercentage(test, 0.999);
  EXPECT_EQ(lastAlert()->message(), "99% completed");
  settings->testProgressPercentage(test, 0.5);
  EXPECT_EQ(lastAlert()->message(), "50% completed");
}

TEST_F(DiagnosticTest, CancelAbortsAndShowsNoResults) {
  auto& test = start();
  // The run has to be well under way, at phase 7 or later, so that there is something to abort.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return test.phase() >= 7; }, testsupport::kPatience));
  lastAlert()->answer(0);
  EXPECT_FALSE(settings->networkTest());
  EXPECT_FALSE(settings->networkTestProgress());
  // Whatever the server would still have answered, no results come.
  for (int step = 0; step < 200; ++step) clock.advanceSeconds(1);
  platform::RunLoop::main().poll();
  EXPECT_EQ(lastAlert()->tag(), 3);
}

// --- Game keys ------------------------------------------------------------------------------

TEST_F(SettingsScreenTest, GameKeyMapsOfFourNamesAreAcceptedOthersRefused) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  // Only the number of names counts: ",,," is accepted as four empty ones, while three, five or an
  // empty text are refused.
  for (const Case& c : {Case{"i,k,j,l", true}, Case{",,,", true}, Case{"right,down,left,up", true},
                        Case{"a,b,c", false}, Case{"a,b,c,d,e", false}, Case{"", false}}) {
    auto& screen = open();
    // The table does not show the game rows, so the cell is built directly. It has to be kept in a
    // variable, because the control found in it is a plain pointer.
    auto joystick = screen.cellForGamingJoystick(*screen.tblView());
    auto* choice = control<platform::SegmentedControl>(joystick);
    posted.clear();
    choice->selectSegment(1);  // the left joystick
    auto prompt = lastAlert();
    ASSERT_EQ(prompt->tag(), 700);
    EXPECT_EQ(prompt->title(), "Map Left Game Keys");
    // The fallback "?" turns an absent key into an ordinary mismatch.
    EXPECT_EQ(prompt->textFieldAtIndex(0)->text(), defaults().stringForKey("ljoystickkeys").value_or("?"));
    EXPECT_EQ(posted, std::vector<std::string>{"toggleJoystick"});
    EXPECT_EQ(defaults().integerForKey("QuilmJoystickControl"), 1);
    // Read afresh in each round, since an accepted map stays stored and becomes the starting map
    // of the next one.
    std::string before = *defaults().stringForKey("ljoystickkeys");

    posted.clear();
    prompt->textFieldAtIndex(0)->setText(c.typed);
    prompt->answer(0);  // "Map"
    SCOPED_TRACE(c.typed);
    if (c.accepted) {
      EXPECT_EQ(defaults().stringForKey("ljoystickkeys"), c.typed);
      EXPECT_EQ(posted, std::vector<std::string>{"toggleJoystick"});
      EXPECT_EQ(choice->selectedSegmentIndex(), 1);
    } else {
      EXPECT_EQ(defaults().stringForKey("ljoystickkeys"), before);
      EXPECT_TRUE(posted.empty());
      EXPECT_EQ(lastAlert()->title(), "Key Mapping Error");
      EXPECT_EQ(lastAlert()->tag(), 99999);
      EXPECT_EQ(choice->selectedSegmentIndex(), 3);  // "Off"
      EXPECT_EQ(defaults().integerForKey("QuilmJoystickControl"), 1);
    }
  }
}

TEST_F(SettingsScreenTest, BothJoysticksAskLeftThenRightAndArrowKeysCanBeChosen) {
  auto& screen = open();
  auto joystick = screen.cellForGamingJoystick(*screen.tblView());
  control<platform::SegmentedControl>(joystick)->selectSegment(0);  // "All"
  auto left = lastAlert();
  ASSERT_EQ(left->tag(), 900);
  // The prompt seeds both maps.
  EXPECT_EQ(defaults().stringForKey("ljoystickkeys"), "d,s,a,w");
  EXPECT_EQ(defaults().stringForKey("rjoystickkeys"), "right,down,left,up");
  // A map different from the arrow keys is stored first, so that the next answer is seen to
  // replace it.
  defaults().setString("ljoystickkeys", "i,k,j,l");
  // Answering the left prompt by either route leads on to the right one. Here the typed text is
  // passed over and the arrow names are stored.
  left->answer(1);  // "Use Arrow Keys"
  EXPECT_EQ(defaults().stringForKey("ljoystickkeys"), "right,down,left,up");
  auto right = lastAlert();
  ASSERT_EQ(right->tag(), 1000);
  EXPECT_EQ(right->title(), "Map Right Game Keys");
  right->textFieldAtIndex(0)->setText("6,2,4,8");
  right->answer(0);
  EXPECT_EQ(defaults().stringForKey("rjoystickkeys"), "6,2,4,8");
  // The same alert object is still the last one, which shows that the right prompt ends the
  // sequence.
  EXPECT_EQ(lastAlert(), right);  // no third prompt
}

// --- Support mail ---------------------------------------------------------------------------

TEST_F(SettingsScreenTest, SupportMailGoesToTheSupportAddressWithTheFAQ) {
  // Whether mail can be sent and what was sent are kept for the whole process, so both are set
  // here before the count of one message is checked.
  platform::MailComposeViewController::setCanSendMail(true);
  platform::MailComposeViewController::clearSentMessages();
  auto& screen = open();
  auto root = std::make_shared<platform::ViewController>();
  // The composer appears on this controller and is reached through it, so it has to stay alive
  // until the end of the test.
  screen.setPresentingScreen(root.get());
  button(4, 7)->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  auto* composer = dynamic_cast<platform::MailComposeViewController*>(root->presentedViewController());
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{"support@tandor.example"});
  EXPECT_TRUE(composer->message().isHTML);
  EXPECT_EQ(composer->message().subject, "");
  const std::string& body = composer->message().body;
  // The text opens with two line breaks, a rule of 42 hyphens and the FAQ line. A backwards search
  // from position 0 matches only there.
  EXPECT_EQ(body.rfind("<br/><br/>" + std::string(42, '-') +
                           "<br/>Before emailing, you can read our FAQ at https://tandor.example/faq.",
                       0),
            0u)
      << body;
  EXPECT_NE(body.find("within 3 business days"), std::string::npos);
  posted.clear();
  composer->send();
  // Sending closes the composer and asks for a redraw of the screen it had covered.
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(posted, std::vector<std::string>{"redrawScreen"});
  EXPECT_EQ(platform::MailComposeViewController::sentMessages().size(), 1u);
}

TEST_F(SettingsScreenTest, SupportMailErrorsAreShown) {
  auto& screen = open();
  auto root = std::make_shared<platform::ViewController>();
  screen.setPresentingScreen(root.get());
  // With no mail account the same button shows an alert and presents nothing.
  platform::MailComposeViewController::setCanSendMail(false);
  button(4, 7)->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(lastAlert()->tag(), 999999);
  EXPECT_EQ(lastAlert()->message(), "The email client on your device is not yet configured to send email.");

  platform::MailComposeViewController::setCanSendMail(true);
  button(4, 7)->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  auto* composer = dynamic_cast<platform::MailComposeViewController*>(root->presentedViewController());
  ASSERT_TRUE(composer);
  // The description of the failure is appended to a fixed sentence. Both errors carry tag 999999,
  // so the message is what tells them apart.
  composer->fail({1, "no connection"});
  EXPECT_EQ(lastAlert()->tag(), 999999);
  EXPECT_EQ(lastAlert()->message(), "Error mailing support. no connection");
}

}  // namespace
