/*
 * Sends profile requests to a local web service and checks both the request on the wire and the
 * single report that follows. A request reports through onProfile or onFailed, and Outcome gathers
 * either one while the main run loop is pumped. The service host and the device model are settings
 * shared by the whole process, so the fixture replaces them before each test and restores them
 * afterwards. Most tests set the service's reply first and then call run(), which carries one
 * request to its end.
 */
#include <gtest/gtest.h>

#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <regex>
#include <thread>

#include "common/CommonUtils.h"
#include "common/ServiceHost.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"
#include "session/service/ProfileRequest.h"
#include "tests/peers/ProductWebService.h"
#include "tests/support/OneConnectionPeer.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

using namespace tandor;
using platform::RunLoop;

namespace {

// What one request reported.
struct Outcome {
  std::optional<platform::Dictionary> profile;
  std::optional<ProfileFailure> failure;
  // Counts both callbacks together, so a request that reported a profile and then a failure would
  // show 2.
  int reports = 0;
  bool onMainThread = true;
  std::optional<platform::Value> storedCountAtProfile;

  // The callbacks keep a pointer to this Outcome, so it must stay in place for as long as the
  // request can still report.
  void attach(ProfileRequest& request) {
    request.onProfile = [this](const platform::Dictionary& p) {
      ++reports, profile = p, onMainThread = onMainThread && RunLoop::isMainThread();
      // Read inside the callback, because only there can it be seen that "sc" was stored before
      // the profile was reported.
      storedCountAtProfile = platform::UserDefaults::standard().objectForKey("sc");
    };
    request.onFailed = [this](const ProfileFailure& f) {
      ++reports, failure = f, onMainThread = onMainThread && RunLoop::isMainThread();
    };
  }
  bool wait() {
    return RunLoop::main().runUntil([this] { return reports > 0; }, testsupport::kPatience);
  }
};

}  // namespace

class ProfileRequestTest : public ::testing::Test {
 protected:
  // The old values are read before the new ones are set; otherwise TearDown would restore the
  // test's own settings.
  void SetUp() override {
    savedHost = serviceHost();
    savedModel = platform::Device::model();
    platform::Device::setModel("iPad3,1");
    setServiceHost(service.hostAndPort());
  }
  void TearDown() override {
    setServiceHost(savedHost);
    platform::Device::setModel(savedModel);
  }

  // If nothing is reported in time, the expectation fails and the Outcome comes back with neither
  // a profile nor a failure.
  Outcome run(double timeoutSeconds = ProfileRequest::kTimeoutSeconds) {
    ProfileRequest request(timeoutSeconds);
    Outcome outcome;
    outcome.attach(request);
    request.start();
    EXPECT_TRUE(outcome.wait());
    return outcome;
  }

  testsupport::TempHome home;
  peers::ProductWebService service{"127.0.3.1"};
  std::string savedHost, savedModel;
};

// The space in "iPad3,1 x" stays as it is, and the time is printed with six decimals:
// 1700000000.25 becomes 1700000000.250000. The last argument switches host=YES to host=NO.
TEST_F(ProfileRequestTest, UrlHasItsSixKeysInOrderWithoutEscaping) {
  EXPECT_EQ(ProfileRequest::profileURL("svc.example:81", "102-AB", "iPad3,1 x", 1700000000.25),
            "http://svc.example:81/AppsProfile?appid=firefox_iphone4&mode=ipad&id=102-AB&dt=iPad3,1 x"
            "&rnd=1700000000.250000&host=YES");
  EXPECT_TRUE(ProfileRequest::profileURL("h", "i", "d", 0, false).ends_with("&rnd=0.000000&host=NO"));
}

TEST_F(ProfileRequestTest, ReplyBecomesTheProfileAndItsCountIsStoredFirst) {
  service.setProfileReply(R"({"h":"127.0.3.2","appid":"app","u":"me","sc":12,"extra":[1]})");
  auto outcome = run();

  ASSERT_TRUE(outcome.profile);
  EXPECT_EQ(outcome.reports, 1);
  EXPECT_TRUE(outcome.onMainThread);
  EXPECT_EQ((*outcome.profile)["h"], platform::Value("127.0.3.2"));
  EXPECT_EQ((*outcome.profile)["extra"], platform::Value(platform::Array{1}));
  // All five keys of the reply are there, so keys such as "extra" are passed on and not filtered
  // out.
  EXPECT_EQ(outcome.profile->size(), 5u);
  EXPECT_EQ(outcome.storedCountAtProfile, platform::Value(12));

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "GET");
  std::regex expected("/AppsProfile\\?appid=firefox_iphone4&mode=ipad&id=" + CommonUtils::getDeviceId() +
                      "&dt=iPad3,1&rnd=[0-9]+\\.[0-9]{6}&host=YES");
  EXPECT_TRUE(std::regex_match(request.target, expected)) << request.target;
  EXPECT_EQ(request.header("Cache-Control"), "no-cache");
  EXPECT_EQ(request.header("Pragma"), "no-cache");
  EXPECT_EQ(request.body, "");
}

TEST_F(ProfileRequestTest, EveryRequestCarriesANewRandomValue) {
  service.setProfileReply(R"({"h":"x"})");
  run();
  run();
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The cut also keeps the "&host=YES" behind the value. That part is the same in both requests,
  // so a difference can only come from rnd.
  auto rnd = [](const std::string& target) { return target.substr(target.find("rnd=")); };
  EXPECT_NE(rnd(requests[0].target), rnd(requests[1].target));
}

TEST_F(ProfileRequestTest, AnErrorStatusWithAJsonBodyIsUsedLikeAnyOther) {
  service.setProfileReply(R"({"h":"127.0.3.2","sc":3})", 500);
  auto outcome = run();
  ASSERT_TRUE(outcome.profile);
  EXPECT_EQ((*outcome.profile)["h"], platform::Value("127.0.3.2"));
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("sc"), platform::Value(3));
}

TEST_F(ProfileRequestTest, RepliesWithoutARenderingHostFail) {
  // The cases cover an empty body, text that is not JSON, JSON that is not an object, an object
  // whose "h" is missing, empty or a number, and an object that is cut off. They count as
  // BadReply, not Network, because an answer did arrive.
  const char* replies[] = {"", "not json", "[1,2]", "\"h\"", "{}", R"({"h":""})", R"({"h":7})", R"({"h":"x")"};
  for (const char* reply : replies) {
    SCOPED_TRACE(reply);
    service.setProfileReply(reply);
    auto outcome = run();
    EXPECT_FALSE(outcome.profile);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->kind, ProfileFailure::Kind::BadReply);
  }
}

TEST_F(ProfileRequestTest, NoAnswerInTimeAndARefusedConnectionFail) {
  testsupport::TestHttpResponse silent;
  // The service accepts the request but holds its answer back, so the 0.3 s limit is what ends it.
  silent.withhold = true;
  service.setProfileReply(silent);
  auto late = run(0.3);
  ASSERT_TRUE(late.failure);
  EXPECT_EQ(late.failure->kind, ProfileFailure::Kind::Network);
  // The log tells a service that never answered from a reply held up on its way.
  EXPECT_NE(late.failure->message.find("no answer had arrived"), std::string::npos) << late.failure->message;

  // Nothing listens on this address.
  setServiceHost("127.0.3.99:9");
  auto refused = run();
  ASSERT_TRUE(refused.failure);
  EXPECT_EQ(refused.failure->kind, ProfileFailure::Kind::Network);
  EXPECT_EQ(refused.reports, 1);
}

TEST_F(ProfileRequestTest, AReplyAboveTheLimitIsRefusedAsItArrives) {
  // The padding alone is as long as the limit, so the whole body exceeds it. The JSON is valid and
  // has an "h", which leaves the size as the only reason to refuse it.
  std::string huge = R"({"h":"x","pad":")" + std::string(ProfileRequest::kMaxReplyBytes, 'a') + R"("})";
  service.setProfileReply(huge);
  auto outcome = run();
  EXPECT_FALSE(outcome.profile);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->kind, ProfileFailure::Kind::BadReply);
  EXPECT_EQ(outcome.reports, 1);
}

TEST_F(ProfileRequestTest, TheTimeOutIsTheWholeRequestsNotAnIdleGap) {
  // A server that answers one byte at a time, far apart, but never goes quiet for the time-out.
  testsupport::OneConnectionPeer dripping([](boost::asio::ip::tcp::socket& socket) {
    boost::asio::streambuf request;
    boost::system::error_code error;
    boost::asio::read_until(socket, request, "\r\n\r\n", error);
    // The header promises 100000 bytes, but at most 301 are ever sent, so the reply cannot
    // complete.
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n{";
    boost::asio::write(socket, boost::asio::buffer(head), error);
    // A byte every 100 ms would keep restarting an idle timer of 0.5 s, and the drip could last 30
    // s. A limit on the whole request ends it after about five bytes, and the loop stops once a
    // write fails.
    for (int i = 0; i < 300 && !error; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      boost::asio::write(socket, boost::asio::buffer(" ", 1), error);
    }
  });
  setServiceHost("127.0.0.1:" + std::to_string(dripping.port()));
  auto outcome = run(0.5);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->kind, ProfileFailure::Kind::Network);
  EXPECT_EQ(outcome.reports, 1);
}

TEST_F(ProfileRequestTest, StartsOnceAndReportsNothingAfterCancel) {
  service.setProfileReply(R"({"h":"x"})");
  ProfileRequest request;
  Outcome outcome;
  outcome.attach(request);
  request.start();
  // Starting again has no effect while the request runs, nor after it has reported, as the third
  // call below checks.
  request.start();
  ASSERT_TRUE(outcome.wait());
  request.start();
  EXPECT_FALSE(request.isRunning());

  ProfileRequest cancelled;
  Outcome silent;
  silent.attach(cancelled);
  cancelled.start();
  cancelled.cancel();
  EXPECT_FALSE(cancelled.isRunning());

  // A later request, run to its end, lets anything that the others would report arrive first.
  run();
  EXPECT_EQ(outcome.reports, 1);
  EXPECT_EQ(silent.reports, 0);
  // One request comes from the first object and one from run(). The cancelled one may or may not
  // have reached the service, hence at most three.
  EXPECT_LE(service.requests().size(), 3u);
}
