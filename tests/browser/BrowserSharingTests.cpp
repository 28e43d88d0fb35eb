// Sharing the active page to the social network, against the loopback fake of its service.
#include "platform/foundation/Clock.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/services/SocialSession.h"
#include "tests/browser/BrowserScreenFixture.h"
#include "tests/browser/tabs/RecordingContentView.h"
#include "tests/peers/SocialNetworkPeer.h"

namespace browsertests {
namespace {

// Both paths used here give the same title, but only "/described" carries a description element,
// so the two share texts can be told apart. The function-local static starts on first use and
// keeps one address for later calls.
testsupport::TestHttpServer& sharedSite() {
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    std::string head = request.target == "/described" ? "<meta name='Description' content='All about it'>" : "";
    return testsupport::TestHttpResponse{
        200,
        {{"Content-Type", "text/html"}},
        "<html><head><title>Shared page</title>" + head + "</head><body>text</body></html>"};
  });
  return server;
}

// Points the sharing service at a local peer and replaces the sign-in page with a recorder, so a
// test can complete the sign-in itself.
class SharingTest : public BrowserScreenTest {
 protected:
  // The active session, the token cache and the login presenter are process-wide; clearing the
  // first two makes each test start signed out unless it saves a token itself.
  void SetUp() override {
    BrowserScreenTest::SetUp();
    platform::setSocialServiceURL(peer.url());
    platform::SocialSession::setActiveSession(nullptr);
    platform::SocialTokenCache::clear();
    savedPresenter = platform::SocialSession::loginPresenter();
    platform::SocialSession::loginPresenter() = [this](platform::SocialSession& session, const std::string& url) {
      signIns.push_back(url);
      // Holds the session so that the test can hand it the redirect URL later.
      signingIn = session.shared_from_this();
    };
  }
  // The installed presenter captures this fixture, so the saved one must be back before the
  // fixture is destroyed.
  void TearDown() override {
    platform::SocialSession::loginPresenter() = savedPresenter;
    platform::SocialSession::setActiveSession(nullptr);
    platform::SocialTokenCache::clear();
    BrowserScreenTest::TearDown();
  }

  tandor::BrowserViewController& openOn(const std::string& path) {
    auto& screen = open();
    auto tab = screen.activeBrowserObject();
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. The first page is
    // awaited before the next load starts.
    EXPECT_TRUE(waitForTitle(*tab, "Home"));
    tab->content()->loadRequest(sharedSite().url(path));
    EXPECT_TRUE(waitForTitle(*tab, "Shared page"));
    tab->updateLocationWithUrlAndTitle(sharedSite().url(path), std::string("Shared page"));
    return screen;
  }

  static int postedAlerts() {
    int count = 0;
    for (const auto& alert : platform::AlertView::shownAlerts()) count += alert->title() == "Facebook Message";
    return count;
  }

  peers::SocialNetworkPeer peer;
  std::function<void(platform::SocialSession&, const std::string&)> savedPresenter;
  std::vector<std::string> signIns;
  std::shared_ptr<platform::SocialSession> signingIn;
};

TEST_F(SharingTest, ACachedTokenOpensTheSessionAndPostsThePageOnce) {
  // Must come before the screen opens: the session finds the token when it is created, hence the
  // state CreatedTokenLoaded.
  platform::SocialTokenCache::save("cached-token");
  auto& screen = openOn("/described");
  ASSERT_EQ(screen.facebookAppController()->facebook()->state(), platform::SocialSessionState::CreatedTokenLoaded);
  platform::NotificationCenter::defaultCenter().post("publishURLToFB", screen.browserSettingsController().get());
  ASSERT_TRUE(runUntil([&] { return postedAlerts() == 1; }));
  auto posts = peer.posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].path, "me/feed");
  auto& p = posts[0].parameters;
  EXPECT_EQ(p["name"], "Shared page");
  EXPECT_EQ(p["description"], "All about it");
  EXPECT_EQ(p["link"], sharedSite().url("/described"));
  EXPECT_EQ(p["caption"], "Shared via Vantor Flash Browser");
  EXPECT_EQ(p["access_token"], "cached-token");
  auto actions = platform::Value::fromJSON(p["actions"]);
  ASSERT_TRUE(actions && actions->isArray() && actions->array().size() == 1u);
  EXPECT_EQ(actions->array()[0]["text"].string(), "Download");
  EXPECT_EQ(actions->array()[0]["href"].string(), screen.facebookAppController()->downloadlink());
  // count() is used because operator[] would insert the missing key.
  EXPECT_EQ(p.count("user_message_prompt"), 0u);
}

TEST_F(SharingTest, WithoutATokenTheSignInPageIsShownAndTheShareFollowsIt) {
  auto& screen = openOn("/plain");
  platform::NotificationCenter::defaultCenter().post("publishURLToFB");
  ASSERT_EQ(signIns.size(), 1u);
  EXPECT_NE(signIns[0].find("/dialog/oauth?client_id=" + tandor::FacebookAppController::applicationId()),
            std::string::npos);
  ASSERT_TRUE(signingIn);
  // A URL with another scheme is refused even though it carries a token.
  EXPECT_FALSE(signingIn->handleOpenURL("http://elsewhere.test/#access_token=x"));
  // The token is taken from the fragment: "#access_token=fresh&expires_in=60" yields "fresh",
  // which is then both posted and cached. The share goes out without a second notification from
  // the test.
  EXPECT_TRUE(signingIn->handleOpenURL(signingIn->redirectScheme() + "://authorize#access_token=fresh&expires_in=60"));
  ASSERT_TRUE(runUntil([&] { return postedAlerts() == 1; }));
  auto posts = peer.posts();
  ASSERT_EQ(posts.size(), 1u);
  // No description element: the title stands in.
  EXPECT_EQ(posts[0].parameters["description"], "Shared page");
  EXPECT_EQ(posts[0].parameters["access_token"], "fresh");
  EXPECT_EQ(platform::SocialTokenCache::load(), "fresh");
  (void)screen;
}

TEST_F(SharingTest, OnlyAnOpenSessionWithoutErrorAsksForTheShareAgain) {
  auto& screen = open();
  auto& sharing = *screen.facebookAppController();
  int asked = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "publishURLToFB", [&](const platform::Notification&) { ++asked; });
  // No session is open, so each ask only starts a sign-in.
  platform::SocialSession session("1", {}, "", false);
  // Neither an extended token nor an Open state with an error posts the notification; only the
  // third call does, taking the count from 0 to 1.
  sharing.sessionStateChanged(session, platform::SocialSessionState::OpenTokenExtended, std::nullopt);
  sharing.sessionStateChanged(session, platform::SocialSessionState::Open, platform::SocialError{"d", 1, "x"});
  EXPECT_EQ(asked, 0);
  sharing.sessionStateChanged(session, platform::SocialSessionState::Open, std::nullopt);
  EXPECT_EQ(asked, 1);
}

TEST_F(SharingTest, ASessionTabIsSharedWithAnEmptyDescriptionAndAFailedPostIsSilent) {
  platform::SocialTokenCache::save("cached-token");
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  // With this view in place of a loaded page, the share goes out with an empty description instead
  // of falling back to the title.
  tab->setBrowser(std::make_shared<RecordingContentView>());
  auto& sharing = *screen.facebookAppController();
  sharing.facebook()->openWithCompletionHandler({});
  peer.setFailPosts(true);
  sharing.publishURL(*tab);
  peer.setFailPosts(false);
  sharing.publishURL(*tab);
  // Both attempts reach the peer, but only the accepted one shows an alert: two posts, one alert.
  ASSERT_TRUE(runUntil([&] { return postedAlerts() == 1 && peer.posts().size() == 2; }));
  for (const auto& post : peer.posts()) EXPECT_EQ(post.parameters.at("description"), "");
  EXPECT_EQ(postedAlerts(), 1);
}

TEST_F(SharingTest, TheUsersNameAndIdAreKeptFromAUserInformationAnswer) {
  auto& screen = open();
  auto& sharing = *screen.facebookAppController();
  // An answer that is not a user record leaves fbName unset. The accepted answer below is an array
  // whose first entry is the user.
  sharing.requestDidLoad(platform::Value("not a user"));
  EXPECT_FALSE(defaults().objectForKey("fbName"));
  auto user = platform::Value::fromJSON(R"([{"name":"Peer User","id":"4242"}])");
  sharing.requestDidLoad(*user);
  EXPECT_EQ(defaults().stringForKey("fbName"), "Peer User");
  EXPECT_EQ(defaults().stringForKey("fbid"), "4242");
  sharing.requestDidFailWithError({"d", 3, "Request failed"});
  EXPECT_EQ(sharing.label()->text(), "Request failed");
}

TEST_F(SharingTest, AScreenShotWaitsOnTheClockThenGoesToTheAlbumAndThePhotos) {
  auto& screen = open();
  auto& sharing = *screen.facebookAppController();
  std::error_code ec;
  // Old photos would spoil the count below; the error_code overload reports a failure without
  // throwing.
  std::filesystem::remove_all(platform::PhotoAlbum::folder(), ec);
  {
    // Time is moved by hand while this clock lives. The delay is five seconds: nothing at 4.9, one
    // photo at 4.9 + 0.1 = 5.0. The block ends before runUntil waits for the peer.
    platform::ManualClock clock;
    sharing.shareScreenShot();
    clock.advanceSeconds(4.9);
    EXPECT_TRUE(platform::PhotoAlbum::savedPhotos().empty());
    clock.advanceSeconds(0.1);
    EXPECT_EQ(platform::PhotoAlbum::savedPhotos().size(), 1u);
    ASSERT_TRUE(sharing.screenShot());
    clock.advanceSeconds(1.0);
  }
  ASSERT_TRUE(runUntil([&] { return peer.posts().size() == 1; }));
  EXPECT_EQ(peer.posts()[0].path, "me/photos");
  EXPECT_EQ(peer.posts()[0].parameters.at("name"), "Social Games Screenshot");
}

}  // namespace
}  // namespace browsertests
