// A framebuffer-engine session end to end: the web service's profile, the header, the shim in
// front of the LibVNCServer fixture, H.264 pictures on channel 4, an MP3 tone on channel 2,
// touches and text reaching the fixture as RFB events, and the session's ends.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include "common/CommonUtils.h"
#include "common/ServiceHost.h"
#include "platform/audio/WavFileSink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Window.h"
#include "session/framebuffer/UIFlashViewBrowser.h"
#include "session/framebuffer/VNCContentView.h"
#include "session/framebuffer/VNCScrollerView.h"
#include "tests/peers/ProductWebService.h"
#include "tests/peers/SilentProxy.h"
#include "tests/peers/framebuffer/FramebufferShim.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/OneConnectionPeer.h"
#include "tests/support/Patience.h"
#include "tests/support/SessionPort.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

// Stands where the browser screen will: hears the session's start and end, and relays the
// video decoder's pictures to the session view's connection.
struct BrowserScreen : VNCViewDelegate, UpdateMovieImageProtocol {
  void sessionStarted(VNCView&) override { ++started; }
  void sessionEnded(VNCView&) override { ++ended; }
  void sessionResuming(VNCView&) override { ++resuming; }
  void sessionResumed(VNCView&) override { ++resumed; }
  std::weak_ptr<UpdateMovieImageProtocol> movieImageReceiver() override { return relay; }
  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override {
    if (view && view->connection()) view->connection()->updateMovieImage(std::move(image));
  }
  int started = 0;
  int ended = 0;
  int resuming = 0;
  int resumed = 0;
  VNCView* view = nullptr;
  std::shared_ptr<UpdateMovieImageProtocol> relay;
};

struct Relay : UpdateMovieImageProtocol {
  explicit Relay(UpdateMovieImageProtocol& to) : target(to) {}
  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override { target.updateMovieImage(std::move(image)); }
  UpdateMovieImageProtocol& target;
};

class FramebufferSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::standard().setInteger("QuilmPortValue", 7);
    platform::UserDefaults::standard().setString(QuilmWifiStreamingQuality, "2");
    platform::Application::shared().launch();
    screen.relay = std::make_shared<Relay>(screen);
  }
  void TearDown() override {
    if (view) {
      view->setDelegate(nullptr);
      view->stop();
    }
    if (window) window->removeFromSuperview();
  }
  // The web service on `address` answers with a profile naming the same address (no "t").
  void serve(const std::string& address) {
    service = std::make_unique<peers::ProductWebService>(address);
    platform::Dictionary profile{{"h", address}, {"appid", "tandor"}, {"u", "user"},
                                 {"r", "7"},     {"s", "key"},        {"nl", "0"}};
    service->setProfileReply(platform::Value(profile).toJSON());
    setServiceHost(service->hostAndPort());
  }
  void startView() {
    window = std::make_shared<platform::Window>(platform::Rect(0, 0, 480, 320));
    window->setHidden(false);
    view = std::make_shared<UIFlashViewBrowser>(platform::Rect(0, 0, 480, 320));
    window->addSubview(view);
    view->setDelegate(&screen);
    screen.view = view.get();
    view->startFlashConnection();
  }

  testsupport::TempHome home;
  BrowserScreen screen;
  std::unique_ptr<peers::ProductWebService> service;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<UIFlashViewBrowser> view;
};

TEST_F(FramebufferSessionTest, ASessionRunsFromProfileToPicturesSoundAndInput) {
  const std::string address = "127.0.17.30";
  serve(address);
  peers::RfbFixtureServer fixture(320, 240);
  peers::FramebufferShim shim(address, 0, fixture);
  testsupport::useSessionPort(shim.port());
  const auto wavPath = home.path() / "tone.wav";
  std::string error;
  auto wav = platform::WavFileSink::create(wavPath, error);
  auto previousSink = platform::AudioSink::shared();
  platform::AudioSink::setShared(wav);
  startView();
  ASSERT_TRUE(runUntil([&] { return screen.started == 1; }));
  platform::AudioSink::setShared(previousSink);

  // The header of this engine.
  auto lines = shim.headerLines();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], (std::pair<std::string, std::string>{"appid", "tandor"}));
  EXPECT_EQ(lines[1], (std::pair<std::string, std::string>{"movieprofile", "p2-iphone"}));
  EXPECT_EQ(lines[8], (std::pair<std::string, std::string>{"t", "(null)"}));
  EXPECT_EQ(lines[9], (std::pair<std::string, std::string>{"key", "key"}));
  // The cookies' end: "pk".
  ASSERT_TRUE(runUntil([&] {
    auto m = shim.messages();
    return std::any_of(m.begin(), m.end(),
                       [](const peers::ReceivedMessage& r) { return r.type == 11 && r.data == "pk"; });
  }));

  // Channel 4: the pictures reach the picture view made at the size the screen shows them, in
  // the screen's layout (the decoder reads about 5 s of stream to learn its format).
  const videofixture::Quadrants quadrants{{{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {250, 250, 250}}};
  auto video = videofixture::encodeQuadrants(std::vector<videofixture::Quadrants>(150, quadrants), 64, 48, 25);
  for (std::size_t at = 0; at < video.size(); at += 4000) {
    shim.sendPacket(4, std::span(video.data() + at, std::min<std::size_t>(4000, video.size() - at)));
  }
  ASSERT_TRUE(runUntil([&] { return view->getContentView()->videoImage() != nullptr; }));
  const auto picture = view->getContentView()->videoImage()->picture();
  const double scale = platform::Screen::main().scale();
  EXPECT_EQ(picture->width, static_cast<int>(480 * scale));
  EXPECT_EQ(picture->height, static_cast<int>(320 * scale));
  // Each quadrant in the middle of its place: in the picture, and on the screen that shows it
  // scaled to fill the session view; the far corner too.
  platform::ScreenRenderer renderer{platform::Size{480, 320}, 1};
  renderer.update(window.get());
  auto expectShown = [&](int x, int y, videofixture::Rgb colour) {
    const std::uint32_t made = picture->pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
    EXPECT_NEAR(made >> 24, colour.r, 16) << x << "," << y;
    EXPECT_NEAR(made >> 16 & 0xFF, colour.g, 16) << x << "," << y;
    EXPECT_NEAR(made >> 8 & 0xFF, colour.b, 16) << x << "," << y;
    auto shown = renderer.pixelAt(x, y);
    EXPECT_NEAR(shown.red, colour.r, 16) << x << "," << y;
    EXPECT_NEAR(shown.green, colour.g, 16) << x << "," << y;
    EXPECT_NEAR(shown.blue, colour.b, 16) << x << "," << y;
  };
  for (int i = 0; i < 4; ++i) expectShown(i % 2 ? 360 : 120, i / 2 ? 240 : 80, quadrants[i]);
  expectShown(470, 310, quadrants[3]);
  // A desktop window that opens after the session started draws at a scale of its own: the
  // pictures that follow are made at it, not at the scale the session started with (and then
  // scaled down again at every redraw).
  const double otherScale = scale == 1 ? 2 : 1;
  platform::Screen::main().setScale(otherScale);
  for (std::size_t at = 0; at < video.size(); at += 4000) {
    shim.sendPacket(4, std::span(video.data() + at, std::min<std::size_t>(4000, video.size() - at)));
  }
  const bool followed = runUntil([&] {
    const auto shown = view->getContentView()->videoImage()->picture();
    return shown->width == static_cast<int>(480 * otherScale) && shown->height == static_cast<int>(320 * otherScale);
  });
  platform::Screen::main().setScale(scale);
  EXPECT_TRUE(followed);

  // Channel 2: the tone is played.
  for (const auto& packet : audiotest::encodeToneMp3(1.5, 440)) shim.sendPacket(2, packet);
  ASSERT_TRUE(runUntil([&] {
    auto recorded = audiotest::readWav(wavPath);
    return recorded && recorded->seconds() > 0.5;
  }));
  EXPECT_NEAR(audiotest::measuredFrequency(*audiotest::readWav(wavPath)), 440, 10);

  // A tap at view point (48, 24) is the remote position (102.4, 51.2); text goes as keys.
  window->touchBegan(1, {48, 24});
  window->touchEnded(1);
  view->insertText("ok");
  view->deleteBackward();
  ASSERT_TRUE(runUntil([&] { return fixture.pointerEvents().size() >= 2 && fixture.keyEvents().size() >= 6; }));
  auto pointer = fixture.pointerEvents();
  EXPECT_EQ(pointer[0], (peers::RfbPointerEvent{1, 102, 51}));
  EXPECT_EQ(pointer[1], (peers::RfbPointerEvent{0, 102, 51}));
  EXPECT_EQ(fixture.keyEvents(),
            (std::vector<peers::RfbKeyEvent>{
                {true, 'o'}, {false, 'o'}, {true, 'k'}, {false, 'k'}, {true, 0xFF08}, {false, 0xFF08}}));

  view->disconnect();
  view->disconnect();
  EXPECT_EQ(screen.ended, 1);
  EXPECT_EQ(view->endReason(), "User initiated");
}

TEST_F(FramebufferSessionTest, AFailedProfileRequestEndsTheSessionOnce) {
  setServiceHost("127.0.17.31:" + std::to_string(testsupport::closedLoopbackPort()));
  startView();
  ASSERT_TRUE(runUntil([&] { return screen.ended == 1; }));
  EXPECT_EQ(view->connection(), nullptr);
}

TEST_F(FramebufferSessionTest, NoDrawingWithinTwentySecondsEndsTheSession) {
  const std::string address = "127.0.17.32";
  serve(address);
  boost::asio::io_context context;
  boost::asio::ip::tcp::acceptor silent(context, {boost::asio::ip::make_address(address), 0});
  testsupport::useSessionPort(silent.local_endpoint().port());
  platform::ManualClock clock;
  startView();
  ASSERT_TRUE(runUntil([&] { return view->connection() != nullptr; }));
  clock.advanceSeconds(19.9);
  EXPECT_EQ(screen.ended, 0);
  clock.advanceSeconds(0.2);
  EXPECT_EQ(screen.ended, 1);
  EXPECT_EQ(screen.started, 0);
}

TEST_F(FramebufferSessionTest, InactivityShowsTheReminderThenEndsTheSession) {
  const std::string address = "127.0.17.33";
  serve(address);
  peers::RfbFixtureServer fixture(64, 64);
  peers::FramebufferShim shim(address, 0, fixture);
  testsupport::useSessionPort(shim.port());
  platform::ManualClock clock;
  startView();
  ASSERT_TRUE(runUntil([&] { return screen.started == 1; }));
  clock.advanceSeconds(600);
  EXPECT_FALSE(view->reminderView().isHidden());
  // A touch 10 s into the reminder hides it and restarts the limit.
  clock.advanceSeconds(10);
  view->resetInterationTimer();
  clock.advanceSeconds(1.0);
  EXPECT_TRUE(view->reminderView().isHidden());
  // 630 s without a touch from there: 600 s, then the 30 s reminder.
  clock.advanceSeconds(628.9);
  EXPECT_EQ(screen.ended, 0);
  clock.advanceSeconds(0.2);
  EXPECT_EQ(screen.ended, 1);
}

TEST_F(FramebufferSessionTest, ResizeSendsTheSizeDividedByTheZoom) {
  const std::string address = "127.0.17.34";
  serve(address);
  peers::RfbFixtureServer fixture(64, 64);
  peers::FramebufferShim shim(address, 0, fixture);
  testsupport::useSessionPort(shim.port());
  startView();
  ASSERT_TRUE(runUntil([&] { return screen.started == 1; }));
  view->resizeFrame({0, 0, 320, 416});
  ASSERT_TRUE(runUntil([&] {
    auto m = shim.messages();
    return std::any_of(m.begin(), m.end(), [](const peers::ReceivedMessage& r) {
      return r.type == 12 && r.fields == std::vector<std::uint32_t>{7, 10, 682, 887};
    });
  }));
}

// The path to a server that draws and streams sound stops carrying bytes without breaking (a
// proxy holds both sockets): the view reopens the connection once, and ends the session as a
// lost connection when the reopened one does not draw.
TEST_F(FramebufferSessionTest, ASilentServerIsNoticedAndTheConnectionReopenedOnce) {
  const std::string address = "127.0.17.35";
  serve(address);
  peers::RfbFixtureServer fixture(64, 64);
  peers::FramebufferShim shim("127.0.17.36", 0, fixture);
  shim.setGreeting(peers::ServerScript().packet(2, std::string(64, '\0')));
  peers::SilentProxy proxy(address, "127.0.17.36", shim.port());
  testsupport::useSessionPort(proxy.port());
  platform::ManualClock clock;
  auto advance = [&](double seconds) {
    clock.advanceSeconds(seconds);
    platform::RunLoop::main().poll();
  };
  auto silenceTheDrawingSession = [&](bool laterConnectionsToo) {
    ASSERT_TRUE(runUntil([&] { return view->connection() && view->connection()->isWatchingServer(); }));
    if (laterConnectionsToo) {
      proxy.silenceEverything();
    } else {
      proxy.silenceOpenConnections();
    }
    // The shim serves one session at a time: the proxy keeps the device's side open.
    shim.closeSession();
  };
  startView();
  ASSERT_TRUE(runUntil([&] { return screen.started == 1; }));
  silenceTheDrawingSession(false);
  advance(ServerSilenceWatch::kSilenceSeconds - 0.5);
  EXPECT_EQ(screen.resuming, 0);
  advance(0.5);
  EXPECT_EQ(screen.resuming, 1);
  EXPECT_TRUE(view->isResuming());
  EXPECT_EQ(view->connection(), nullptr);
  advance(VNCView::kResumeDelay);
  ASSERT_TRUE(runUntil([&] { return screen.resumed == 1 && screen.started == 2; }));
  EXPECT_FALSE(view->isResuming());
  EXPECT_EQ(screen.ended, 0);
  EXPECT_EQ(proxy.connections(), 2u);

  // The next silence gets its own reopening, which the proxy holds silent: it never draws.
  silenceTheDrawingSession(true);
  advance(ServerSilenceWatch::kSilenceSeconds);
  EXPECT_EQ(screen.resuming, 2);
  advance(VNCView::kResumeDelay);
  ASSERT_TRUE(runUntil([&] { return proxy.connections() == 3u; }));
  advance(VNCView::kConnectionTimeout - 0.5);
  EXPECT_EQ(screen.ended, 0);
  advance(0.5);
  EXPECT_EQ(screen.ended, 1);
  EXPECT_EQ(view->endReason(), RFBEndReason::kConnectionLost);
  EXPECT_EQ(screen.resuming, 2);
}

}  // namespace
}  // namespace tandor
