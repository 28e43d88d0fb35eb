// The social network's client through the application's life cycle: becoming active publishes the
// installation once and ends a sign-in left unfinished; terminating closes the active session and
// keeps its token; a sign-in callback handed over goes to the session alone.
#include <filesystem>

#include "browser/sharing/FacebookAppController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/services/SocialLoginScreen.h"
#include "platform/services/SocialSession.h"
#include "tests/app/root/ApplicationShellFixture.h"

namespace shelltests {
namespace {

using platform::SocialSession;
using platform::SocialSessionState;

class SocialLifeCycleTest : public ApplicationShellTest {
 protected:
  void SetUp() override {
    ApplicationShellTest::SetUp();
    // Launching becomes active only from an inactive application (an earlier case may have left
    // it active).
    application().resignActive();
    std::filesystem::remove(publishedFile());
    platform::SocialTokenCache::clear();
    platform::SocialSession::setActiveSession(nullptr);
  }

  void TearDown() override {
    platform::SocialTokenCache::clear();
    ApplicationShellTest::TearDown();
  }

  static std::filesystem::path publishedFile() { return platform::AppFolders::library() / "SocialInstall"; }

  int installRequests() const {
    int count = 0;
    for (const auto& post : social.posts())
      count += post.path == tandor::FacebookAppController::applicationId() + "/installs";
    return count;
  }

  // Leaves and comes back as the window's focus does.
  void refocus() {
    application().resignActive();
    application().becomeActive();
  }

  // Waits until a request sent now has had its answer, so that one sent earlier has (almost
  // always) had its own.
  bool settleRequests() {
    bool answered = false;
    platform::SocialRequest::startWithGraphPath(nullptr, "me", {}, "GET",
                                                [&](const platform::Value&, auto&) { answered = true; });
    return runUntil([&] { return answered; });
  }

  // Comes back until `predicate` holds, letting the requests settle after each return: a request
  // under way sends nothing new, the next one goes out once the last answer is in.
  bool refocusUntil(const std::function<bool()>& predicate) {
    for (int trip = 0; trip < 20 && !predicate(); ++trip) {
      refocus();
      if (!settleRequests()) return false;
    }
    return predicate();
  }
};

TEST_F(SocialLifeCycleTest, BecomingActivePublishesTheInstallationUntilTheServiceAcceptsItThenNeverAgain) {
  social.setFailPosts(true);
  launch();  // launching ends active
  // Coming back while the request is under way (its answer comes on a later turn of the run
  // loop) sends no second one.
  refocus();
  refocus();
  ASSERT_TRUE(runUntil([&] { return installRequests() == 1; }));
  ASSERT_TRUE(settleRequests());
  EXPECT_EQ(installRequests(), 1);
  ASSERT_EQ(social.posts().size(), 1u);
  EXPECT_TRUE(social.posts()[0].parameters.empty()) << "no token is sent with the installation";

  // Refused: sent again at a later return, and kept once accepted.
  ASSERT_TRUE(refocusUntil([&] { return installRequests() == 2; }));
  social.setFailPosts(false);
  EXPECT_FALSE(std::filesystem::exists(publishedFile()));
  ASSERT_TRUE(refocusUntil([&] { return std::filesystem::exists(publishedFile()); }));
  const int accepted = installRequests();

  for (int trip = 0; trip < 3; ++trip) refocus();
  application().enterBackground();
  application().becomeActive();
  // A new start in the same installation publishes nothing either.
  application().resignActive();
  TearDown();
  launch();
  ASSERT_TRUE(settleRequests());
  EXPECT_EQ(installRequests(), accepted);
}

TEST_F(SocialLifeCycleTest, BecomingActiveEndsASignInLeftUnfinishedButLeavesAShownSignInPage) {
  launch();
  auto savedPresenter = SocialSession::loginPresenter();
  // The sign-in page of a service that never sends the browser back: the page stays up.
  platform::setSocialServiceURL(browsertests::site().url("/no-sign-in"));
  struct Case {
    const char* name;
    bool showsPage;
    bool dismissPage;
    SocialSessionState after;
  };
  const Case cases[] = {
      {"the sign-in page is shown", true, false, SocialSessionState::CreatedOpening},
      {"the sign-in page was taken away", true, true, SocialSessionState::ClosedLoginFailed},
      {"the sign-in went elsewhere and never came back", false, false, SocialSessionState::ClosedLoginFailed},
  };
  for (const auto& c : cases) {
    SocialSession::loginPresenter() = c.showsPage ? savedPresenter : [](SocialSession&, const std::string&) {};
    std::vector<SocialSessionState> heard;
    std::optional<platform::SocialError> error;
    SocialSession::openActiveSessionWithReadPermissions(
        tandor::FacebookAppController::applicationId(), {}, true,
        [&](SocialSession&, SocialSessionState state, const std::optional<platform::SocialError>& e) {
          heard.push_back(state);
          error = e;
        });
    auto session = SocialSession::activeSession();
    ASSERT_EQ(session->state(), SocialSessionState::CreatedOpening) << c.name;
    ASSERT_EQ(platform::isSocialLoginScreenShown(*session), c.showsPage) << c.name;
    if (c.dismissPage) rootScreen->dismissViewController(false);

    refocus();
    EXPECT_EQ(session->state(), c.after) << c.name;
    if (c.after == SocialSessionState::ClosedLoginFailed) {
      EXPECT_EQ(heard, std::vector<SocialSessionState>{SocialSessionState::ClosedLoginFailed}) << c.name;
      EXPECT_TRUE(error) << c.name;
    } else {
      EXPECT_TRUE(heard.empty()) << c.name;
    }
    if (rootScreen->presentedViewController()) rootScreen->dismissViewController(false);
  }
  SocialSession::loginPresenter() = savedPresenter;
}

TEST_F(SocialLifeCycleTest, TerminatingClosesTheActiveSessionAndKeepsItsTokenForTheNextStart) {
  launch();
  ASSERT_TRUE(platform::SocialTokenCache::save("kept-token"));
  auto session =
      std::make_shared<SocialSession>(tandor::FacebookAppController::applicationId(), std::vector<std::string>{}, "");
  SocialSession::setActiveSession(session);
  std::vector<SocialSessionState> heard;
  session->openWithCompletionHandler([&](SocialSession&, SocialSessionState state, auto&) { heard.push_back(state); });
  ASSERT_TRUE(session->isOpen());

  application().enterBackground();
  application().terminate();
  EXPECT_EQ(session->state(), SocialSessionState::Closed);
  EXPECT_FALSE(session->accessToken());
  EXPECT_EQ(heard, (std::vector<SocialSessionState>{SocialSessionState::Open, SocialSessionState::Closed}));
  EXPECT_EQ(platform::SocialTokenCache::load(), "kept-token");
  EXPECT_EQ(SocialSession("1", {}, "").state(), SocialSessionState::CreatedTokenLoaded);

  // A closed session stays closed and is not told again.
  application().terminate();
  EXPECT_EQ(heard.size(), 2u);
  // Without an active session terminating touches nothing.
  SocialSession::setActiveSession(nullptr);
  application().terminate();
  EXPECT_EQ(platform::SocialTokenCache::load(), "kept-token");
}

TEST_F(SocialLifeCycleTest, ASignInCallbackHandedOverOpensTheSessionAndNothingElse) {
  launch();
  auto savedPresenter = SocialSession::loginPresenter();
  SocialSession::loginPresenter() = [](SocialSession&, const std::string&) {};
  SocialSession::openActiveSessionWithReadPermissions(tandor::FacebookAppController::applicationId(), {}, true, {});
  SocialSession::loginPresenter() = savedPresenter;
  auto session = SocialSession::activeSession();
  auto tab = browser->activeBrowserObject();
  ASSERT_TRUE(tab);
  const auto history = tab->browserUrlHistory();

  EXPECT_TRUE(openURL(session->redirectScheme() + "://authorize#access_token=handed-token&expires_in=60"));
  EXPECT_TRUE(session->isOpen());
  EXPECT_EQ(session->accessToken(), "handed-token");
  EXPECT_EQ(tab->browserUrlHistory(), history);
  EXPECT_TRUE(sessions.calls.empty());
  // Coming back after the callback leaves the open session as it is.
  refocus();
  EXPECT_TRUE(session->isOpen());
}

}  // namespace
}  // namespace shelltests
