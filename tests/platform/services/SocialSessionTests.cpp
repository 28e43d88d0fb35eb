// The social network's client against its loopback fake: the token cache, the sign-in page in a
// real web view whose redirect carries the token, and graph requests with their errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/SocialLoginScreen.h"
#include "platform/services/SocialSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "tests/peers/SocialNetworkPeer.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace {

using namespace platform;

// Each test begins with an empty token cache, no active session and the client pointed at a fake
// network of its own, so the tests can run in any order.
class SocialSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Being static, this home is made by the first test and shared by the later ones. A token
    // saved in one test would still be there in the next without the clear below.
    static testsupport::TempHome home;
    RunLoop::main();
    Screen::main().setScale(1);
    setSocialServiceURL(peer.url());
    SocialTokenCache::clear();
    SocialSession::setActiveSession(nullptr);
  }
  void TearDown() override {
    SocialSession::setActiveSession(nullptr);
    // Lets work that is already queued run now, while the peer still exists; the fixture's members
    // are destroyed only after TearDown.
    RunLoop::main().poll();
  }
  // The sign-in screen shown over `root`, inside its navigation controller.
  static SocialLoginScreen* shownSignInScreen(const std::shared_ptr<ViewController>& root) {
    // With nothing presented the cast gets null and gives null, so callers receive a null pointer
    // both when no screen is up and when it is another kind of screen.
    auto* navigation = dynamic_cast<NavigationController*>(root->presentedViewController());
    return navigation ? dynamic_cast<SocialLoginScreen*>(navigation->topViewController()) : nullptr;
  }
  // Generous: the first sign-in starts the web engine, slow on a busy machine.

  peers::SocialNetworkPeer peer{"signed-in-token"};
};

TEST_F(SocialSessionTest, TheTokenCacheIsAPrivateFileThatLoadsIntoNewSessions) {
  EXPECT_EQ(SocialSession("7", {}, "").state(), SocialSessionState::Created);
  ASSERT_TRUE(SocialTokenCache::save("abc"));
  auto perms = std::filesystem::status(AppFolders::library() / "SocialToken").permissions();
  // Exactly 0600: the mask keeps the read, write and execute bits of owner, group and others and
  // leaves out the set-id and sticky bits.
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  SocialSession cached("7", {}, "");
  EXPECT_EQ(cached.state(), SocialSessionState::CreatedTokenLoaded);
  EXPECT_EQ(cached.accessToken(), "abc");
  // The token is still in the cache here; the false argument keeps the session from loading it.
  EXPECT_EQ(SocialSession("7", {}, "", false).state(), SocialSessionState::Created);

  std::vector<SocialSessionState> states;
  // A loaded token opens the session within this call, without a sign-in page or a turn of the run
  // loop. The handler is kept and called again on closing, which is why one list holds both
  // states.
  cached.openWithCompletionHandler([&](SocialSession&, SocialSessionState state, auto&) { states.push_back(state); });
  cached.closeAndClearTokenInformation();
  EXPECT_EQ(states, (std::vector<SocialSessionState>{SocialSessionState::Open, SocialSessionState::Closed}));
  EXPECT_FALSE(SocialTokenCache::load());
}

TEST_F(SocialSessionTest, SigningInThroughTheServicesPageOpensTheSession) {
  // The web engine is up first (its start is slow on a busy machine), so that the sign-in page
  // meets a running one.
  auto warm = std::make_shared<WebView>(Rect{0, 0, 100, 100});
  ASSERT_TRUE(runUntil([&] { return warm->stringByEvaluatingJavaScriptFromString("'up'") == "up"; }));
  warm.reset();
  auto window = std::make_shared<Window>();
  auto root = std::make_shared<ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  std::vector<SocialSessionState> states;
  SocialSession::openActiveSessionWithReadPermissions(
      "104857600123", {}, true, [&](SocialSession&, SocialSessionState state, auto&) { states.push_back(state); });
  auto session = SocialSession::activeSession();
  ASSERT_TRUE(session);
  // Opening only begins in the call above. The session stays in this state, with the sign-in
  // screen up, until the run loop has brought the redirect with the token.
  EXPECT_EQ(session->state(), SocialSessionState::CreatedOpening);
  ASSERT_TRUE(shownSignInScreen(root));
  ASSERT_TRUE(runUntil([&] { return session->isOpen(); }));
  EXPECT_EQ(session->accessToken(), "signed-in-token");
  EXPECT_EQ(states, std::vector<SocialSessionState>{SocialSessionState::Open});
  // Waited for separately, as the session may be open before the screen has gone.
  EXPECT_TRUE(runUntil([&] { return root->presentedViewController() == nullptr; }));
  EXPECT_EQ(SocialTokenCache::load(), "signed-in-token");
}

TEST_F(SocialSessionTest, CancelOnTheSignInPageClosesItAndFailsTheSignIn) {
  // A sign-in page that never answers: only Cancel can take the screen away.
  setSocialServiceURL("http://127.0.0.1:9");
  auto window = std::make_shared<Window>();
  auto root = std::make_shared<ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  // The flag notes whether an error came with the state, so a failure reported without its reason
  // would show up below.
  std::vector<std::pair<SocialSessionState, bool>> states;
  SocialSession::openActiveSessionWithReadPermissions(
      "104857600123", {}, true,
      [&](SocialSession&, SocialSessionState state, auto& error) { states.emplace_back(state, error.has_value()); });
  auto session = SocialSession::activeSession();
  // A plain pointer to a screen that its navigation controller holds. It is not used after the
  // press below, which takes the screen away.
  SocialLoginScreen* screen = shownSignInScreen(root);
  ASSERT_TRUE(screen);
  ASSERT_TRUE(platform::isSocialLoginScreenShown(*session));
  auto cancel = screen->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(cancel);
  // Cancel does all its work within the press: the checks that follow run without turning the run
  // loop.
  EXPECT_TRUE(cancel->press());
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_FALSE(platform::isSocialLoginScreenShown(*session));
  EXPECT_EQ(states, (std::vector<std::pair<SocialSessionState, bool>>{{SocialSessionState::ClosedLoginFailed, true}}));
  // Becoming active afterwards does not fail it a second time.
  session->handleDidBecomeActive();
  EXPECT_EQ(states.size(), 1u);
}

TEST_F(SocialSessionTest, WithoutTheSignInPageAndWithoutATokenOpeningFails) {
  SocialSession session("7", {}, "");
  std::optional<SocialError> failure;
  // The false argument rules out the sign-in page, and SetUp emptied the cache, so no way to a
  // token is left and the failure is reported before the call returns.
  session.openWithCompletionHandler([&](SocialSession&, SocialSessionState, auto& error) { failure = error; }, false);
  EXPECT_EQ(session.state(), SocialSessionState::ClosedLoginFailed);
  EXPECT_TRUE(failure);
  // A redirect without a token fails too.
  SocialSession other("7", {}, "");
  other.openWithCompletionHandler({}, true);
  // True means that the session took the URL as its own, not that signing in worked. The scheme is
  // "fb" followed by the "7" the session was made with.
  EXPECT_TRUE(other.handleOpenURL("fb7://authorize#error=denied"));
  EXPECT_EQ(other.state(), SocialSessionState::ClosedLoginFailed);
}

TEST_F(SocialSessionTest, RequestsCarryTheTokenAndReportTheServicesAnswerOrError) {
  // Saved before the session is made, because the cache is read on construction; in the other
  // order the request would carry no token.
  SocialTokenCache::save("tok");
  SocialSession session("7", {}, "");
  std::optional<Value> result;
  std::optional<SocialError> error;
  bool done = false;
  // The value holds spaces and an ampersand on purpose. Sent unescaped, the ampersand would end
  // the parameter early and the peer would read only "a ".
  SocialRequest::startWithGraphPath(&session, "me/feed", {{"name", Value("a & b")}}, "POST",
                                    [&](const Value& r, const std::optional<SocialError>& e) {
                                      result = r;
                                      error = e;
                                      done = true;
                                    });
  // The handler writes to these locals by reference, so the test must not go on before the answer
  // has come.
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_FALSE(error);
  EXPECT_EQ((*result)["id"].string(), "post_1");
  ASSERT_EQ(peer.posts().size(), 1u);
  EXPECT_EQ(peer.posts()[0].parameters.at("name"), "a & b");
  EXPECT_EQ(peer.posts()[0].parameters.at("access_token"), "tok");

  // Left true from the first request, it would end the next wait at once, before the second
  // answer.
  done = false;
  SocialRequest::startWithGraphPath(&session, "unknown/path", {}, "POST",
                                    [&](const Value&, const std::optional<SocialError>& e) {
                                      error = e;
                                      done = true;
                                    });
  ASSERT_TRUE(runUntil([&] { return done; }));
  // The first request left this empty, so an error here can only come from the unknown path.
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->domain.empty());
}

}  // namespace
