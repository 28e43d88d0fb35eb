// A session view against the loopback rendering server: bytes per second through its packet
// reader and dispatch (video to the decoder's queue, sound to the player, interleaved), and the
// time from a video packet handed to the server to its picture drawn in the stream view, for a
// stream paced at its frame rate (which includes the decoder's buffering by design).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "session/UIRemoteViewBrowser.h"
#include "tests/peers/RenderingServer.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempHome.h"

namespace {

using namespace tandor;
using Clock = std::chrono::steady_clock;

constexpr unsigned short kSessionPort = 40124;

struct MarkDelegate : RemoteConnectionDelegate {
  int marks = 0;
  void commandReceivedFromServer(RemoteConnection&, const std::string& command) override {
    if (command == "mark") ++marks;
  }
  void connectionHasTerminatedWithReason(RemoteConnection&, const std::string&) override {}
};

// One session view connected to a server on its own loopback address.
struct Session {
  explicit Session(const std::string& address) : server(address, kSessionPort) {
    platform::UserDefaults::standard().setInteger("QuilmPortValue", 7);
    platform::Application::shared().launch();
    view = std::make_shared<UIRemoteViewBrowser>(platform::Rect{0, 0, 640, 480});
    view->setDelegate(&delegate);
    view->start({{"h", address}});
    platform::RunLoop::main().runUntil([&] { return !server.sessions().empty() && server.sessions()[0].header; });
  }
  ~Session() {
    view->disconnect();
    view.reset();
    platform::RunLoop::main().poll();
  }
  // Plays `script` followed by a mark and runs the main loop until the view has read it all.
  bool playAndWait(peers::ServerScript script) {
    int before = delegate.marks;
    script.command("mark");
    server.play(script);
    return platform::RunLoop::main().runUntil([&] { return delegate.marks > before; }, std::chrono::seconds(60));
  }

  testsupport::TempHome home;
  peers::RenderingServer server;
  MarkDelegate delegate;
  std::shared_ptr<UIRemoteViewBrowser> view;
};

std::string text(const std::uint8_t* begin, const std::uint8_t* end) { return std::string(begin, end); }

void BM_ReaderThroughputVideoAndAudioInterleaved(benchmark::State& state) {
  Session session("127.0.8.200");
  auto video = videofixture::encodeSolidColours(std::vector<videofixture::Rgb>(50, {90, 120, 200}), 640, 480, 25);
  auto sound = audiotest::concatenate(audiotest::encodeToneMp3(2.0, 440.0));
  // About 2 MB a pass: video in 16 KiB packets, each followed by a sound packet of 417 bytes.
  peers::ServerScript pass;
  std::size_t bytes = 0;
  for (std::size_t round = 0, videoAt = 0, soundAt = 0; bytes < 2'000'000; ++round) {
    std::size_t videoEnd = std::min(video.size(), videoAt + 16384);
    pass.packet(4, text(video.data() + videoAt, video.data() + videoEnd));
    bytes += videoEnd - videoAt + 3;
    videoAt = videoEnd == video.size() ? 0 : videoEnd;
    std::size_t soundEnd = std::min(sound.size(), soundAt + 417);
    pass.packet(2, text(sound.data() + soundAt, sound.data() + soundEnd));
    bytes += soundEnd - soundAt + 3;
    soundAt = soundEnd == sound.size() ? 0 : soundEnd;
  }
  for (auto _ : state) {
    if (!session.playAndWait(pass)) state.SkipWithError("the session did not read the stream");
    state.PauseTiming();
    // A fresh decoder for the next pass, so that its queue does not grow from pass to pass.
    session.playAndWait(peers::ServerScript().command("ve"));
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReaderThroughputVideoAndAudioInterleaved)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_VideoPacketToPictureDrawn(benchmark::State& state) {
  constexpr int kFrameRate = 25;
  constexpr int kFrames = 150;
  Session session("127.0.8.201");
  std::vector<std::vector<std::uint8_t>> frames;
  for (int i = 0; i < kFrames; ++i) {
    auto colour = videofixture::Rgb{static_cast<std::uint8_t>(i), 100, 200};
    frames.push_back(videofixture::encodeSolidColours({colour}, 320, 240, kFrameRate));
  }
  double totalSeconds = 0;
  long measured = 0;
  for (auto _ : state) {
    std::vector<Clock::time_point> sent;
    auto start = Clock::now();
    long counted = 0;
    for (int i = 0; i < kFrames; ++i) {
      session.server.play(peers::ServerScript().packet(4, text(frames[i].data(), frames[i].data() + frames[i].size())));
      sent.push_back(Clock::now());
      auto due = start + std::chrono::microseconds(1'000'000 * (i + 1) / kFrameRate);
      // Pictures are counted in order: the n-th picture drawn belongs to the n-th packet.
      while (Clock::now() < due) {
        platform::RunLoop::main().runUntil([&] { return Clock::now() >= due; }, std::chrono::milliseconds(2));
        auto view = session.view->streamView();
        long presented = view ? view->presentedCount() : 0;
        for (; counted < presented && counted < static_cast<long>(sent.size()); ++counted) {
          totalSeconds += std::chrono::duration<double>(Clock::now() - sent[counted]).count();
          ++measured;
        }
      }
    }
  }
  state.counters["pictures"] = static_cast<double>(measured);
  state.counters["mean_ms_packet_to_picture"] = measured ? totalSeconds / measured * 1000 : 0;
}
BENCHMARK(BM_VideoPacketToPictureDrawn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
