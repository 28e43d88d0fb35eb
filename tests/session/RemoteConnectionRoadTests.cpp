// A session view's whole road against the scripted rendering server over real TCP: header and
// messages queued before the connection, the drawing start with the device's cookies, the
// server's "pk", pictures in the stream view and sound in the audio sink.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/audio/AudioSink.h"
#include "platform/audio/WavFileSink.h"
#include "platform/net/CookieStore.h"
#include "platform/ui/Pasteboard.h"
#include "tests/session/SessionViewFixture.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/SessionPort.h"

using namespace tandor;
using namespace sessiontest;

namespace {

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The video bytes as the server sends them: packets of at most `piece` bytes.
peers::ServerScript videoPackets(const std::vector<std::uint8_t>& stream, std::size_t piece) {
  peers::ServerScript script;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    script.packet(4, text({stream.begin() + static_cast<std::ptrdiff_t>(at),
                           stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + piece))}));
  }
  return script;
}

struct Rgb {
  int r, g, b;
};

Rgb centrePixel(const platform::RGBAImage& image) {
  const std::uint8_t* p = image.pixels.data() + ((image.height / 2) * image.width + image.width / 2) * 4;
  return {p[0], p[1], p[2]};
}

bool near(Rgb actual, videofixture::Rgb expected, int tolerance = 12) {
  return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance;
}

// Keeps a drawing server talking while the test steps on, as a real one streams without a pause:
// whenever the server has carried out every script, it sends `pictures` again, once a second at
// most, so that a step slowed down by a busy machine is never taken for a silent server. From a
// thread of its own: a step that holds the main thread up (a read-back of the stream view waits
// for its render thread) does not hold the server up.
class ServerKeepsDrawing {
 public:
  ServerKeepsDrawing(peers::RenderingServer& server, peers::ServerScript pictures)
      : thread_([this, &server, pictures = std::move(pictures)] {
          std::unique_lock lock(mutex_);
          while (!stopped_) {
            if (server.scriptsDone()) server.play(pictures);
            stop_.wait_for(lock, std::chrono::seconds(1), [this] { return stopped_; });
          }
        }) {}
  ~ServerKeepsDrawing() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    stop_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace

TEST_F(SessionViewTest, TheRoadFromHeaderToPicturesAndSound) {
  peers::RenderingServer server("127.0.8.1", 0);
  testsupport::useSessionPort(server.port());
  platform::Cookie cookie;
  cookie.name = "sid";
  cookie.value = "42";
  cookie.domain = "example.test";
  platform::CookieStore::shared().setCookie(cookie);
  platform::Pasteboard::general().setString("copied before the session");
  std::string error;
  auto wavPath = home.path() / "session.wav";
  platform::AudioSink::setShared(platform::WavFileSink::create(wavPath, error));

  // Encoded before the session starts: a drawing server silent for ServerSilenceWatch's time
  // is taken for a dead path, and encoding takes a while on a busy machine.
  const auto mp3 = audiotest::concatenate(audiotest::encodeToneMp3(2.0, 1000.0));
  const videofixture::Rgb colour{200, 60, 40};
  const auto video = videofixture::encodeSolidColours(std::vector<videofixture::Rgb>(100, colour), 64, 48, 25);
  // A few pictures of the same colour: what the server keeps sending once it draws.
  const auto morePictures = videoPackets(videofixture::encodeSolidColours({colour, colour, colour}, 64, 48, 25), 700);

  makeView();
  ASSERT_TRUE(view->mouseView()->image()) << "the pointer view shows circle.png";
  EXPECT_EQ(view->mouseView()->alpha(), 0.0);
  view->setBrowserObject(std::make_shared<FixedTab>("http://example.test/page"));
  // Laid out before the connection exists: the resize waits behind the header, the clipboard
  // command is dropped and so not remembered as sent.
  view->resizeFrame({0, 0, 1024, 768});
  EXPECT_GT(view->pendingWriteBytes(), 0u);
  EXPECT_FALSE(view->clipboardString());

  server.play(peers::ServerScript().packet(1, "").command("pk"));
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return sent(server, "gohttp://example.test/page"); }));
  EXPECT_EQ(delegate.sessionsStarted, 1);
  auto sessions = server.sessions();
  ASSERT_EQ(sessions.size(), 1u);
  ASSERT_TRUE(sessions[0].header);
  EXPECT_EQ(sessions[0].decodeError, "");
  std::vector<peers::ReceivedMessage> expected = {
      {12, {7, 10, 2048, 1536}, ""},
      {11, {60}, "schost=example.test;path=/;name=sid;value=42;issecure=false;httponly=false;issession=true;expiry=0"},
      {11, {2}, "pk"},
      {12, {7, 10, 2048, 1536}, ""},
      {11, {26}, "gohttp://example.test/page"},
  };
  auto messages = messagesWithoutPings(server);
  for (auto& m : expected) {
    if (m.type == 11) m.fields = {static_cast<std::uint32_t>(m.data.size())};
  }
  EXPECT_EQ(messages, expected);

  server.play(videoPackets(video, 700));
  // The server sends its pictures at once, and the session counts its silence from the first
  // one shown.
  auto drawing = std::make_unique<ServerKeepsDrawing>(server, morePictures);
  ASSERT_TRUE(runUntil([&] {
    auto streamView = view->streamView();
    return streamView && near(centrePixel(streamView->lastPictureRGBA()), colour);
  })) << "the stream view shows the colour the server encoded: "
      << (view->streamView() ? centrePixel(view->streamView()->lastPictureRGBA()).r : -1) << " decoder "
      << (view->movieDecoder() ? view->movieDecoder()->width() : -2);
  EXPECT_TRUE(view->hasFirstDraw());
  EXPECT_EQ(view->streamView()->superview(), view.get());
  EXPECT_EQ(view->streamView()->frame(), (platform::Rect{0, 0, 1024, 768})) << "the picture fills the view's width";
  EXPECT_EQ(view->hitTest({500, 400}), view.get()) << "a touch on the picture reaches the session view";

  // A rotation sends the new size at once; the next picture is laid out again at zoom 1.
  view->setNativeZoom(2.0);
  view->resizeFrame({0, 0, 768, 1024});
  ASSERT_TRUE(runUntil([&] {
    auto m = messagesWithoutPings(server);
    return m.back() == peers::ReceivedMessage{12, {7, 10, 1536, 2048}, ""};
  }));
  // The server draws again at the new size: on a busy machine the first stream may have been
  // shown to its end by now.
  server.play(videoPackets(video, 700));
  ASSERT_TRUE(runUntil([&] {
    auto streamView = view->streamView();
    return streamView && streamView->frame().size.width == 768;
  }));
  EXPECT_EQ(view->nativeZoom(), 1.0);

  peers::ServerScript audio;
  for (std::size_t at = 0; at < mp3.size(); at += 417) {
    audio.packet(2, text({mp3.begin() + static_cast<std::ptrdiff_t>(at),
                          mp3.begin() + static_cast<std::ptrdiff_t>(std::min(mp3.size(), at + 417))}));
  }
  server.play(audio);
  ASSERT_TRUE(runUntil([&] {
    auto wav = audiotest::readWav(wavPath);
    return wav && !wav->samples.empty();
  })) << "the sound reaches the audio sink";

  EXPECT_EQ(server.sessions().size(), 1u) << "a server that keeps talking keeps its session";

  // The server goes away.
  drawing.reset();
  server.play(peers::ServerScript().close());
  ASSERT_TRUE(runUntil([&] { return !delegate.reasons.empty(); }));
  EXPECT_EQ(delegate.reasons, std::vector<std::string>{EndReason::kConnectionLost});
  EXPECT_FALSE(view->streamView()) << "the stream view goes with the session";
  EXPECT_FALSE(view->movieDecoder());
  platform::AudioSink::setShared(nullptr);
}

TEST_F(SessionViewTest, EveryDrawingStartSendsTheCookiesAndStartsTheSessionAgain) {
  peers::RenderingServer server("127.0.8.2", 0);
  testsupport::useSessionPort(server.port());
  makeView();
  // An empty drawing start is complete at once, without waiting for a further byte.
  server.play(peers::ServerScript().packet(1, ""));
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return delegate.sessionsStarted == 1; }));
  server.play(peers::ServerScript().packet(1, "ignored"));
  ASSERT_TRUE(runUntil([&] { return commandsSent(server).size() == 2; }));
  EXPECT_EQ(commandsSent(server), (std::vector<std::string>{"pk", "pk"}));
  EXPECT_EQ(delegate.sessionsStarted, 2);
}

TEST_F(SessionViewTest, VideoEndCommandStopsTheDecoderAndTheNextVideoStartsANewOne) {
  peers::RenderingServer server("127.0.8.7", 0);
  testsupport::useSessionPort(server.port());
  auto video = videofixture::encodeSolidColours(std::vector<videofixture::Rgb>(100, {20, 200, 40}), 64, 48, 25);
  makeView();
  server.play(peers::ServerScript().command("ve").command("first"));
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return delegate.commands.size() == 1; }));
  EXPECT_FALSE(view->movieDecoder()) << "no decoder to stop";

  server.play(videoPackets(video, 1200).command("ve").command("second"));
  ASSERT_TRUE(runUntil([&] { return delegate.commands.size() == 2; }));
  EXPECT_FALSE(view->movieDecoder());

  server.play(videoPackets(video, 1200));
  ASSERT_TRUE(runUntil([&] {
    auto streamView = view->streamView();
    return streamView && near(centrePixel(streamView->lastPictureRGBA()), {20, 200, 40});
  })) << "a new decoder shows the new stream";
  EXPECT_TRUE(delegate.reasons.empty());
}
