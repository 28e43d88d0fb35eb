// The framebuffer engine's transport against the shim in front of the LibVNCServer fixture:
// the stream reaches the readers and the view, input reaches the fixture as RFB events, and
// every end reason comes once.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "session/framebuffer/MovieDecoder.h"
#include "session/framebuffer/RFBConnection.h"
#include "session/wire/ServerCommand.h"
#include "tests/peers/framebuffer/FramebufferShim.h"
#include "tests/support/Patience.h"
#include "tests/support/SessionPort.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

// Keeps sizes and rectangles in order of arrival, so a test can check the first one as well as the
// count; of movie images it notes only the number.
struct RecordingView : RFBViewProtocol {
  void setRemoteDisplaySize(double w, double h) override { sizes.push_back({w, h}); }
  void displayFromBuffer(const platform::Rect& rect) override { rects.push_back(rect); }
  void updateMovieImage(std::shared_ptr<GeneratedImage>) override { ++images; }
  std::vector<platform::Size> sizes;
  std::vector<platform::Rect> rects;
  int images = 0;
};

// Reasons are kept as a list of optionals: the length shows that an end was reported once, and an
// empty optional tells an end without a reason from one with an empty text.
struct RecordingDelegate : RFBConnectionDelegate {
  void startedDrawing(RFBConnection&) override { ++started; }
  void commandReceivedFromServer(RFBConnection&, const ServerCommand& command) override {
    commands.push_back(command.line);
  }
  void connectionHasTerminatedWithReason(RFBConnection&, const std::optional<std::string>& reason) override {
    reasons.push_back(reason);
  }
  void serverWentSilent(RFBConnection&) override { ++silences; }
  int started = 0;
  int silences = 0;
  std::vector<std::string> commands;
  std::vector<std::optional<std::string>> reasons;
};

const std::string kHeader = "GET \nappid:test\n\n";

class RFBConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::UserDefaults::standard().setInteger("QuilmPortValue", 7); }
  // A connection to `address` with the header queued, opened.
  void open(const std::string& address) {
    connection = std::make_unique<RFBConnection>(address, &view);
    connection->setDelegate(&delegate);
    // The header is queued before the connection opens, so it must be held until there is a socket
    // to carry it. The first test checks that the shim receives exactly these bytes.
    connection->writeData(std::span(reinterpret_cast<const std::uint8_t*>(kHeader.data()), kHeader.size()));
    connection->openConnectionReturningError();
  }

  testsupport::TempHome home;
  RecordingView view;
  RecordingDelegate delegate;
  // Declared last and therefore destroyed first: a live connection reports its end to the delegate
  // when it is released, so the view and the delegate must still exist then.
  std::unique_ptr<RFBConnection> connection;
};

TEST_F(RFBConnectionTest, TheFixturesStreamReachesTheViewAndDrawingStartsAtTheFirstRectangle) {
  peers::RfbFixtureServer fixture(320, 240);
  peers::FramebufferShim shim("127.0.17.1", 0, fixture);
  // The shim is made with port 0, so its real port is known only now. It has to be set before
  // open(), which is given an address without a port.
  testsupport::useSessionPort(shim.port());
  open("127.0.17.1");
  ASSERT_TRUE(runUntil([&] { return delegate.started == 1 && !view.rects.empty(); }));
  EXPECT_EQ(shim.header(), kHeader);
  // The display size is the fixed 1100 x 1100 that the readers report after the server's init
  // message, not the fixture's 320 x 240. The fixture's own size shows in the first rectangle
  // below.
  EXPECT_EQ(view.sizes, (std::vector<platform::Size>{{1100, 1100}}));
  EXPECT_EQ(view.rects.front(), platform::Rect(0, 0, 320, 240));
  EXPECT_TRUE(delegate.reasons.empty());
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("FrameBufferUpdateSeconds"),
            std::optional(platform::Value(0.0)));
}

TEST_F(RFBConnectionTest, PointerAndKeysReachTheFixtureAsRFBEvents) {
  peers::RfbFixtureServer fixture(320, 240);
  peers::FramebufferShim shim("127.0.17.2", 0, fixture);
  testsupport::useSessionPort(shim.port());
  open("127.0.17.2");
  ASSERT_TRUE(runUntil([&] { return delegate.started == 1; }));
  auto& filter = connection->eventFilter();
  filter.mouseDown({100, 50});
  filter.mouseUp({100, 50});
  filter.keyTyped("hi");
  filter.backspaceKeyTyped();
  // Five key events: a press and a release for each of 'h' and 'i', and a press alone for
  // backspace. The positions reach the fixture as 100, 50, without the 4 and 17 that pointer
  // messages add.
  ASSERT_TRUE(runUntil([&] { return fixture.keyEvents().size() == 5 && fixture.pointerEvents().size() == 2; }));
  EXPECT_EQ(fixture.pointerEvents(), (std::vector<peers::RfbPointerEvent>{{1, 100, 50}, {0, 100, 50}}));
  EXPECT_EQ(fixture.keyEvents(),
            (std::vector<peers::RfbKeyEvent>{{true, 'h'}, {false, 'h'}, {true, 'i'}, {false, 'i'}, {true, 0xFF08}}));
}

TEST_F(RFBConnectionTest, RepeatedPointerMessagesAreDroppedAndCommandsGoAsAscii) {
  peers::RfbFixtureServer fixture(64, 64);
  peers::FramebufferShim shim("127.0.17.3", 0, fixture);
  testsupport::useSessionPort(shim.port());
  open("127.0.17.3");
  // Nothing waits for the session here: input given right after opening is kept and sent once the
  // server can take it. This position is clamped to 0, 1023 and goes out as 4, 1040.
  connection->mouseAtButtons({-5, 2000}, 0);
  connection->mouseAtButtons({-5, 2000}, 0);
  // Beyond the same corner: the same message once clamped.
  connection->mouseAtButtons({-6, 2001}, 0);
  // The position is unchanged but the button is not, so this is a new message and is sent.
  connection->mouseAtButtons({-5, 2000}, 1);
  // The connection answers this notification by sending a command made of "mp" and the current
  // movie profile.
  platform::NotificationCenter::defaultCenter().post("streamingQualityChanged");
  // A tablet's remote area: positions beyond 1023 now reach the server.
  connection->sendResizeWithXAndYAndWidthAndHeight(7, 10, 1638, 1932);
  // The resize before this call also widens the area that positions are held in: 1500 is kept and
  // sent as 1504, and 5000 is held at 1931 and sent as 1948.
  connection->mouseAtButtons({1500, 5000}, 0);
  // Seven actions give five messages, because the second and third pointer calls repeat the first.
  ASSERT_TRUE(runUntil([&] { return shim.messages().size() == 5; }));
  auto m = shim.messages();
  EXPECT_EQ(m[0].fields, (std::vector<std::uint32_t>{0, 4, 1040}));
  EXPECT_EQ(m[1].fields, (std::vector<std::uint32_t>{1, 4, 1040}));
  EXPECT_EQ(m[2].data, "mp" + RFBConnection::getMovieProfile());
  EXPECT_EQ(m[3].fields, (std::vector<std::uint32_t>{7, 10, 1638, 1932}));
  EXPECT_EQ(m[4].fields, (std::vector<std::uint32_t>{0, 1504, 1931 + 17}));
}

TEST_F(RFBConnectionTest, ServerCommandsGoToTheDelegateExceptVe) {
  peers::RfbFixtureServer fixture(64, 64);
  peers::FramebufferShim shim("127.0.17.4", 0, fixture);
  testsupport::useSessionPort(shim.port());
  open("127.0.17.4");
  ASSERT_TRUE(runUntil([&] { return shim.hasSession(); }));
  shim.sendCommand("sk");
  // Only the exact text "ve" is kept from the delegate; with a trailing space it is passed on like
  // any other command, and so is an empty one. It is sent second, so if it were passed on it would
  // show up between "sk" and "ve ".
  shim.sendCommand("ve");
  shim.sendCommand("ve ");
  shim.sendCommand("");
  shim.sendCommand("go\xFFx");
  ASSERT_TRUE(runUntil([&] { return delegate.commands.size() == 4; }));
  // The byte 0xFF is not valid UTF-8 and arrives as the replacement character U+FFFD, whose bytes
  // are EF BF BD.
  EXPECT_EQ(delegate.commands, (std::vector<std::string>{"sk", "ve ", "", "go\xEF\xBF\xBDx"}));
}

TEST_F(RFBConnectionTest, EveryEndComesOnceWithItsReason) {
  struct Case {
    const char* address;
    std::function<void(peers::FramebufferShim&)> end;
    bool waitForDrawing;
    std::string reason;
  };
  const Case cases[] = {
      {"127.0.17.10", [](peers::FramebufferShim& s) { s.closeSession(); }, true, "Connection to server lost"},
      {"127.0.17.11", [](peers::FramebufferShim& s) { s.sendPacket(7, std::vector<std::uint8_t>{1}); }, true,
       "Packet error"},
      {"127.0.17.12", [](peers::FramebufferShim& s) { s.sendPacket(0, std::vector<std::uint8_t>{}); }, true,
       "Packet error"},
  };
  for (const auto& c : cases) {
    peers::RfbFixtureServer fixture(64, 64);
    peers::FramebufferShim shim(c.address, 0, fixture);
    testsupport::useSessionPort(shim.port());
    // Clears the records of the previous round. The object stays at the same address, which open()
    // hands to the new connection.
    delegate = {};
    open(c.address);
    ASSERT_TRUE(runUntil([&] { return delegate.started == 1; })) << c.reason;
    c.end(shim);
    ASSERT_TRUE(runUntil([&] { return !delegate.reasons.empty(); })) << c.reason;
    // The connection has already ended, so neither this call nor the release below may add a
    // second reason. Releasing a connection that is still live would add an empty one.
    connection->terminateConnection("later");
    EXPECT_EQ(delegate.reasons, (std::vector<std::optional<std::string>>{c.reason}));
    connection.reset();
    EXPECT_EQ(delegate.reasons.size(), 1u);
  }
}

TEST_F(RFBConnectionTest, AnEndBeforeTheServerInitIsAFailureToConnect) {
  boost::asio::io_context context;
  boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::make_address("127.0.17.20"), 0});
  testsupport::useSessionPort(acceptor.local_endpoint().port());
  open("127.0.17.20");
  // The socket closes when the lambda returns, so the client is accepted and then cut off without
  // a single byte. Since no init message came, the reason is a failure to connect and not a lost
  // connection.
  std::thread closer([&] {
    boost::asio::ip::tcp::socket socket(context);
    acceptor.accept(socket);
  });
  ASSERT_TRUE(runUntil([&] { return !delegate.reasons.empty(); }));
  closer.join();
  EXPECT_EQ(delegate.reasons, (std::vector<std::optional<std::string>>{"Unable to connect to server"}));
}

TEST_F(RFBConnectionTest, ReleasingALiveConnectionTellsTheDelegateWithoutAReason) {
  // No server is set up and the run loop is not run before the release, so the one report expected
  // comes from the release itself.
  open("127.0.17.21");
  connection.reset();
  EXPECT_EQ(delegate.reasons, (std::vector<std::optional<std::string>>{std::nullopt}));
}

// The session starts 2.5 s after the server's init message, or at once with the first picture
// of the server's video (a picture after the end starts nothing), and only once.
TEST_F(RFBConnectionTest, DrawingStartsAtTheFirstVideoPictureOrTwoAndAHalfSecondsAfterTheServerInit) {
  platform::RunLoop::main();
  platform::ManualClock clock;
  enum class Before { Nothing, End, Picture, EndThenPicture };
  struct Case {
    const char* name;
    Before before;      // what happens 0.5 s after the init message
    int startedAtOnce;  // at 0.5 s
    int startedLater;   // at 2.6 s
  } cases[] = {
      {"the delay runs out", Before::Nothing, 0, 1},
      {"ended first", Before::End, 0, 0},
      {"a picture first", Before::Picture, 1, 1},
      {"a picture after the end", Before::EndThenPicture, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDelegate d;  // outlives the connection, which tells it of its end
    RFBConnection connection("127.0.17.22", &view);
    connection.setDelegate(&d);
    // The connection is never opened: the readers are started by hand and the bytes below are
    // handed straight to them, so timing depends on the manual clock alone.
    connection.startReaders();
    // Eight bytes make up the whole init message; their values do not matter to the readers.
    const std::uint8_t init[8] = {};
    connection.drawBytesReceived(init);
    clock.advanceSeconds(0.5);
    // The end must come before the picture, or the last case would start the session first.
    if (c.before == Before::End || c.before == Before::EndThenPicture)
      connection.terminateConnection("Inactivity timeout");
    if (c.before == Before::Picture || c.before == Before::EndThenPicture) connection.updateMovieImage(nullptr);
    EXPECT_EQ(d.started, c.startedAtOnce);
    // The clock now stands at 2.4 s, just short of the delay, and the next step takes it to 2.6 s.
    // In the picture case the count must stay at 1 when the delay passes.
    clock.advanceSeconds(1.9);
    EXPECT_EQ(d.started, c.startedAtOnce);
    clock.advanceSeconds(0.2);
    EXPECT_EQ(d.started, c.startedLater);
  }
}

TEST_F(RFBConnectionTest, VideoMakesADecoderThatVeStopsAndTheNextVideoMakesAgain) {
  RFBConnection c("127.0.17.23", &view);
  c.setDelegate(&delegate);
  const std::uint8_t nothing[1] = {0};
  // Even a payload of no bytes is enough to make the decoder.
  c.videoReceived(std::span(nothing, 0));
  MovieDecoder* first = c.movieDecoder();
  ASSERT_NE(first, nullptr);
  c.commandReceived("ve");
  EXPECT_EQ(c.movieDecoder(), nullptr);
  c.videoReceived(nothing);
  // The new decoder is not compared with the first one, since it may be placed at the same address
  // once the first is gone.
  EXPECT_NE(c.movieDecoder(), nullptr);
}

}  // namespace
}  // namespace tandor
