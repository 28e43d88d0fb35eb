/*
 * Checks the text header that SessionHeader::build makes from a server reply, the stored settings,
 * the device model and the network state. One test compares a whole header, which fixes the order
 * of the lines. The table test changes one input at a time and reads back a single line, and the
 * last two cover the connection type and the header for an empty reply. Only the reply and the
 * session id are passed to build, so tests arrange the remaining inputs through shared platform
 * objects before calling it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/CommonUtils.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Device.h"
#include "session/wire/SessionDefaultsKeys.h"
#include "session/wire/SessionHeader.h"
#include "tests/support/TempHome.h"

using namespace tandor;
using platform::Dictionary;
using platform::NetworkStatus;
using platform::Reachability;
using platform::UserDefaults;

namespace {

// The value of `key`'s line, checking that the key's line is where the fixed order puts it.
std::string lineValue(const std::string& header, const std::string& key) {
  auto at = header.find("\n" + key + ":");
  // Differs from the empty string, so a missing line cannot pass for a line with an empty value.
  if (at == std::string::npos) return "<no line>";
  // The 2 stands for the line break in front of the key and the colon behind it.
  auto start = at + key.size() + 2;
  return header.substr(start, header.find('\n', start) - start);
}

// Mixes text and numbers on purpose: the number 12 must appear as "r:12". The "h" and "other"
// entries have no line in the expected header.
const Dictionary fullReply{
    {"h", "render.example"}, {"appid", "app1"}, {"u", "user7"}, {"r", 12}, {"t", "tok"}, {"s", "sec"}, {"nl", 1},
    {"other", "x"}};

}  // namespace

class SessionHeaderTest : public ::testing::Test {
 protected:
  // The model is set through a static call and outlives the test object, so the old one is kept
  // and put back in TearDown. The fixed value makes the dt line predictable.
  void SetUp() override {
    savedModel = platform::Device::model();
    platform::Device::setModel("iPad3,1");
  }
  void TearDown() override { platform::Device::setModel(savedModel); }

  testsupport::TempHome home;
  // Refers to the shared standard object, which is how a value set here reaches build without
  // being passed to it.
  UserDefaults& defaults = UserDefaults::standard();
  std::string savedModel;
};

TEST_F(SessionHeaderTest, WholeHeaderByteForByte) {
  // Video mode 1 and the quality 3 set below appear together in the profile as "q1-3-iphone".
  defaults.setInteger(QuilmVideoMode, 1);
  defaults.setInteger(QuilmWifiStreamingQuality, 3);
  defaults.setString(QuilmTimezone, "GMT+5");

  EXPECT_EQ(SessionHeader::build(fullReply),
            "GET \n"
            "appid:app1\n"
            "movieprofile:q1-3-iphone\n"
            "timecap:7500\n"
            "dropboxappid:1\n"
            "unicode:true\n"
            "interleave:true\n"
            "movie:true\n"
            "sound:true\n"
            "fileidkey:\n"
            "fileid:\n"
            "userid:user7\n"
            "r:12\n"
            "t:tok\n"
            "key:sec\n"
            "nl:1\n"
            "dt:iPad3,1\n"
            "proxy:false\n"
            "silence:true\n"
            "connection:wifi\n"
            "ev:3\n"
            "ft:\n"
            "fsid:\n"
            "tz:Etc/GMT+5\n"
            "si:false\n"
            "lang:en\n"
            "su:false\n"
            "ssid:\n"
            "\n");
}

// Some cases appear twice because a row reads only one line. Direct access 0 gives proxy:true and
// si:false, while 2 gives proxy:false and si:true.
TEST_F(SessionHeaderTest, LinesFollowTheReplyAndTheSettings) {
  struct Case {
    const char* what;
    // Gets the shared settings and a copy of fullReply, and changes just what its row is about.
    std::function<void(UserDefaults&, Dictionary&)> arrange;
    const char* key;
    const char* expected;
  };
  // In the row with line breaks, the three bytes C3 A9 0A come out as two question marks, so a
  // value cannot start a line of its own. The video mode rows end in "-0" because no streaming
  // quality is set.
  const Case cases[] = {
      {"missing reply key", [](auto&, auto& reply) { reply.erase("nl"); }, "nl", "(null)"},
      {"missing appid", [](auto&, auto& reply) { reply.erase("appid"); }, "appid", "(null)"},
      {"real number", [](auto&, auto& reply) { reply["t"] = 2.5; }, "t", "2.5"},
      {"non-ASCII and line breaks", [](auto&, auto& reply) { reply["u"] = "a\xc3\xa9\nb"; }, "userid", "a??b"},
      {"time zone absent", [](auto&, auto&) {}, "tz", ""},
      {"time zone Default", [](auto& d, auto&) { d.setString(QuilmTimezone, "Default"); }, "tz", ""},
      {"time zone set", [](auto& d, auto&) { d.setString(QuilmTimezone, "GMT-3"); }, "tz", "Etc/GMT-3"},
      {"direct access absent", [](auto&, auto&) {}, "proxy", "false"},
      {"direct access absent", [](auto&, auto&) {}, "si", "false"},
      {"direct access 0", [](auto& d, auto&) { d.setInteger(QuilmDirectAccess, 0); }, "proxy", "true"},
      {"direct access 0", [](auto& d, auto&) { d.setInteger(QuilmDirectAccess, 0); }, "si", "false"},
      {"direct access 2", [](auto& d, auto&) { d.setInteger(QuilmDirectAccess, 2); }, "proxy", "false"},
      {"direct access 2", [](auto& d, auto&) { d.setInteger(QuilmDirectAccess, 2); }, "si", "true"},
      {"direct access 1", [](auto& d, auto&) { d.setInteger(QuilmDirectAccess, 1); }, "proxy", "false"},
      {"engine absent", [](auto&, auto&) {}, "ev", "3"},
      {"engine 0", [](auto& d, auto&) { d.setInteger(QuilmFlashEngineV2, 0); }, "ev", "0"},
      {"video mode 3 sent as 0", [](auto& d, auto&) { d.setInteger(QuilmVideoMode, 3); }, "movieprofile",
       "q0-0-iphone"},
      {"video mode 2", [](auto& d, auto&) { d.setInteger(QuilmVideoMode, 2); }, "movieprofile", "q2-0-iphone"},
      {"school site", [](auto& d, auto&) { d.setString(QuilmSchoolSiteID, " 42\r\n"); }, "fsid", "42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", line " + c.key);
    // Settings persist from row to row within this test, so they are removed first. A row that
    // uses another setting needs its key added to this list.
    for (const char* key : {QuilmTimezone, QuilmDirectAccess, QuilmFlashEngineV2, QuilmVideoMode, QuilmSchoolSiteID}) {
      defaults.removeObjectForKey(key);
    }
    // A fresh copy for each row, so an erased or replaced entry does not carry over to the next.
    Dictionary reply = fullReply;
    c.arrange(defaults, reply);
    EXPECT_EQ(lineValue(SessionHeader::build(reply), c.key), c.expected);
  }
}

TEST_F(SessionHeaderTest, ConnectionAndBandwidthFollowReachability) {
  // The two qualities differ so that the profile shows which one was used: on cellular it must end
  // in 1, giving "q0-1-iphone", with video mode 0 because none is set.
  defaults.setInteger(QuilmWifiStreamingQuality, 2);
  defaults.setInteger(QuilmMobileStreamingQuality, 1);
  Reachability::setOverride(NetworkStatus::ReachableViaWWAN);
  auto cellular = SessionHeader::build(fullReply);
  EXPECT_EQ(lineValue(cellular, "connection"), "mobile");
  EXPECT_EQ(lineValue(cellular, "movieprofile"), "q0-1-iphone");

  Reachability::setOverride(NetworkStatus::NotReachable);
  // With no network at all the line still says wifi; only the cellular state gives "mobile".
  EXPECT_EQ(lineValue(SessionHeader::build(fullReply), "connection"), "wifi");
}

TEST_F(SessionHeaderTest, EveryLineHasItsPlaceAndTheServerSessionIdEndsTheBlock) {
  auto header = SessionHeader::build({}, "abc");
  // The GET line, 27 lines with a key and the empty line that closes the block. An empty reply
  // leaves no line out; its values become "(null)".
  EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 1 + 27 + 1);
  EXPECT_TRUE(header.ends_with("\nsu:false\nssid:abc\n\n"));
  EXPECT_EQ(header.find('\r'), std::string::npos);
  EXPECT_EQ(lineValue(header, "key"), "(null)");
}
