// The session's stream path, each figure beside its floor from the same run:
// - BM_ReaderDispatchInProcess: 16 KiB video packets read into the pooled read blocks, cut by
//   the packet reader and queued for the decoder's input, which copies them out as the demuxer
//   does; against memcpy of the same bytes ("vs_memcpy").
// - BM_ReaderOverLoopback: a session view reading the same packets from the loopback rendering
//   server; against a plain socket reading the same bytes from the same server
//   ("vs_socket_drain"). The server's own copying of the script is in both.
// - BM_VideoPacketToPictureDrawn: from a video packet handed to the server to its picture drawn,
//   pacing and the demuxer's one-frame hold aside, against the library's decoding and the minimal
//   GL pass of the same picture ("vs_floor").
// - BM_SessionCpuPerPicture: a 10 s loopback session of 320x240 video at 25 fps with sound: CPU
//   per picture (the in-process server's included) and the peak resident memory, against the
//   library's decoding and the minimal GL pass of as many pictures of that size ("vs_floor").
// Figures are medians of the passes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/BenchFigures.h"
#include "bench/MinimalGLPass.h"
#include "bench/StreamDecoding.h"
#include "common/CommonUtils.h"
#include "platform/foundation/ByteBlockPool.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "session/UIRemoteViewBrowser.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/YUVRGBGLView.h"
#include "session/playback/MovieDecoder3.h"
#include "session/wire/InterleavedPacketReader.h"
#include "session/wire/SessionTransport.h"
#include "tests/peers/DemoStream.h"
#include "tests/peers/RenderingServer.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/SessionPort.h"
#include "tests/support/TempHome.h"

namespace {

using namespace tandor;
using benchfigures::Clock;
using benchfigures::median;
using benchfigures::secondsSince;

constexpr std::size_t kVideoPacket = 16384;
constexpr std::size_t kPassBytes = 32 << 20;

// Video packets of 16 KiB (channel 4, big-endian length), about kPassBytes in all.
const std::string& interleavedPass() {
  static const std::string bytes = [] {
    std::string all;
    std::string payload(kVideoPacket, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    while (all.size() < kPassBytes) {
      all += static_cast<char>(4);
      all += static_cast<char>(kVideoPacket >> 8 & 0xFF);
      all += static_cast<char>(kVideoPacket & 0xFF);
      all += payload;
    }
    return all;
  }();
  return bytes;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ---- in process ----

void BM_MemcpyFloor(benchmark::State& state) {
  const std::string& pass = interleavedPass();
  std::vector<std::uint8_t> target(SessionTransport::kReadSize);
  std::vector<double> seconds;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (std::size_t at = 0; at < pass.size(); at += target.size()) {
      const std::size_t n = std::min(target.size(), pass.size() - at);
      std::memcpy(target.data(), pass.data() + at, n);
      benchmark::ClobberMemory();
    }
    seconds.push_back(secondsSince(start));
  }
  benchfigures::floors()["memcpy"] = median(seconds);
  state.counters["MB_per_s"] = pass.size() / median(seconds) / 1e6;
}
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

// The session's dispatch of video: each piece queued for the decoder as a range of its read block.
struct VideoToDecoder : InterleavedPacketHandler {
  VideoToDecoder(const platform::ByteBlockPool& pool, BlockQueueReader& decoder) : pool(pool), decoder(decoder) {}
  void drawStartReceived() override {}
  void audioReceived(std::span<const std::uint8_t>) override {}
  void commandReceived(const std::string&) override {}
  void videoReceived(std::span<const std::uint8_t> piece) override { decoder.enqueue(pool.share(piece)); }
  void proxyDataReceived(std::uint32_t, std::span<const std::uint8_t>) override {}
  void dnsRequestReceived(std::uint32_t, std::span<const std::uint8_t>) override {}
  const platform::ByteBlockPool& pool;
  BlockQueueReader& decoder;
};

void BM_ReaderDispatchInProcess(benchmark::State& state) {
  const std::string& pass = interleavedPass();
  std::vector<double> seconds;
  for (auto _ : state) {
    platform::ByteBlockPool pool(SessionTransport::kReadBlockSize, SessionTransport::kReadSize);
    BlockQueueReader decoder;
    VideoToDecoder dispatch(pool, decoder);
    InterleavedPacketReader reader(dispatch);
    const auto start = Clock::now();
    std::thread demuxer([&] {
      std::vector<std::uint8_t> buffer(32768);  // the demuxer's read buffer
      while (decoder.readMaxLength(buffer.data(), buffer.size()) > 0) benchmark::ClobberMemory();
    });
    for (std::size_t at = 0; at < pass.size();) {
      std::span<std::uint8_t> space = pool.space();
      const std::size_t n = std::min({space.size(), SessionTransport::kReadSize, pass.size() - at});
      std::memcpy(space.data(), pass.data() + at, n);  // stands for the socket's read
      reader.feed(pool.commit(n));
      at += n;
    }
    decoder.enqueue({});
    demuxer.join();
    seconds.push_back(secondsSince(start));
  }
  state.counters["MB_per_s"] = pass.size() / median(seconds) / 1e6;
  benchfigures::compareWithFloor(state, "memcpy", median(seconds));
}
BENCHMARK(BM_ReaderDispatchInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

// ---- over loopback ----

struct MarkDelegate : RemoteConnectionDelegate {
  int marks = 0;
  void commandReceivedFromServer(RemoteConnection&, const ServerCommand& command) override {
    if (command.line == "mark") ++marks;
  }
  void connectionHasTerminatedWithReason(RemoteConnection&, const std::string&) override {}
};

// One session view connected to a server on its own loopback address, on a free port the kernel
// picks, so that runs at once (or anything else on the port the product uses) never meet.
struct Session {
  explicit Session(const std::string& address, platform::Rect frame = {0, 0, 640, 480}) : server(address, 0) {
    testsupport::useSessionPort(server.port());
    platform::Application::shared().launch();
    view = std::make_shared<UIRemoteViewBrowser>(frame);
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
    server.play(std::move(script));
    return platform::RunLoop::main().runUntil([&] { return delegate.marks > before; }, std::chrono::seconds(60));
  }

  testsupport::TempHome home;
  peers::RenderingServer server;
  MarkDelegate delegate;
  std::shared_ptr<UIRemoteViewBrowser> view;
};

// The floor: a plain socket on the same loopback server, which sends it the same bytes as to
// the session view (the header a session view sent makes the server take it for a session);
// they are read into a buffer of the session's read size and dropped.
void BM_SocketDrainFloor(benchmark::State& state) {
  Session session("127.0.8.202");
  const std::string header = *session.server.sessions()[0].header;
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(session.server.port());
  inet_pton(AF_INET, "127.0.8.202", &where.sin_addr);
  std::vector<std::uint8_t> buffer(SessionTransport::kReadSize);
  std::vector<double> seconds;
  for (auto _ : state) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const std::size_t sessionsBefore = session.server.sessions().size();
    if (connect(client, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        write(client, header.data(), header.size()) != static_cast<ssize_t>(header.size()) ||
        !platform::RunLoop::main().runUntil([&] {
          auto sessions = session.server.sessions();
          return sessions.size() > sessionsBefore && sessions.back().header;
        })) {
      state.SkipWithError("the server did not take the plain socket");
      close(client);
      return;
    }
    peers::ServerScript pass;
    pass.raw(interleavedPass());
    const auto start = Clock::now();
    session.server.play(std::move(pass));
    for (std::size_t received = 0; received < interleavedPass().size();) {
      ssize_t n = read(client, buffer.data(), buffer.size());
      if (n <= 0) break;
      received += static_cast<std::size_t>(n);
    }
    seconds.push_back(secondsSince(start));
    close(client);
  }
  benchfigures::floors()["socket_drain"] = median(seconds);
  state.counters["MB_per_s"] = interleavedPass().size() / median(seconds) / 1e6;
}
BENCHMARK(BM_SocketDrainFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

void BM_ReaderOverLoopback(benchmark::State& state) {
  Session session("127.0.8.200");
  std::vector<double> seconds;
  for (auto _ : state) {
    peers::ServerScript pass;
    pass.raw(interleavedPass());
    const auto start = Clock::now();
    if (!session.playAndWait(std::move(pass))) state.SkipWithError("the session did not read the stream");
    seconds.push_back(secondsSince(start));
    // A fresh decoder for the next pass, so that its queue does not grow from pass to pass.
    session.playAndWait(peers::ServerScript().command("ve"));
  }
  state.counters["MB_per_s"] = interleavedPass().size() / median(seconds) / 1e6;
  benchfigures::compareWithFloor(state, "socket_drain", median(seconds));
}
BENCHMARK(BM_ReaderOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Watches a view from a thread of its own and notes when each picture has been drawn, so that
// the main run loop, which the session needs, is free to run.
class PresentationWatch {
 public:
  explicit PresentationWatch(std::shared_ptr<YUVRGBGLView> view)
      : view_(std::move(view)), thread_([this] { watch(); }) {}
  ~PresentationWatch() {
    stop_ = true;
    thread_.join();
  }
  // When each picture counted so far was drawn (the first after the watch began is index 0).
  std::vector<Clock::time_point> drawn() {
    std::lock_guard guard(mutex_);
    return drawn_;
  }

 private:
  void watch() {
    long seen = view_->presentedCount();
    while (!stop_) {
      const long presented = view_->presentedCount();
      if (presented != seen) {
        const auto now = Clock::now();
        std::lock_guard guard(mutex_);
        for (; seen < presented; ++seen) drawn_.push_back(now);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }

  std::shared_ptr<YUVRGBGLView> view_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Clock::time_point> drawn_;
  std::thread thread_;
};

// From the packet that completes a picture to that picture drawn, pacing and the demuxer's
// one-frame hold aside, beside its floor: the library's decoding of the same frames and the
// minimal GL pass at the session view's render size, per picture ("vs_floor", and the
// milliseconds beyond it).
// - Pacing aside: with a buffer target of 1 ms and packets sent slower than the stream's frame
//   rate, the display timer has stopped when a picture is decoded, and the picture waits for
//   the timer's first tick, one frame period after the timer starts; that period is taken off.
//   The timer's lateness still counts against the session.
// - The hold aside: the demuxer releases frame N once the start of frame N + 1 has arrived, so
//   frame N counts from the sending of packet N + 1.
// Packets go out 10 per second, one frame each; a send counts when exactly one picture was drawn
// before the next one, after the first pictures (the stream's analysis holds a second of them).
// The minimal pass draws in the second half of each gap, once the session's picture is drawn,
// so that both see the same load.
void BM_VideoPacketToPictureDrawn(benchmark::State& state) {
  constexpr int kStreamRate = 25;
  constexpr int kSendRate = 10;
  constexpr int kFrames = 80;
  constexpr int kWarmUp = 30;
  constexpr double kPacing = 1.0 / kStreamRate;
  const auto gap = std::chrono::microseconds(1'000'000 / kSendRate);
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::uint8_t> allFrames;
  for (int i = 0; i < kFrames; ++i) {
    auto colour = videofixture::Rgb{static_cast<std::uint8_t>(i), 100, 200};
    frames.push_back(videofixture::encodeSolidColours({colour}, 320, 240, kStreamRate));
    allFrames.insert(allFrames.end(), frames.back().begin(), frames.back().end());
  }

  // Decoding: the time from one picture to the next, which leaves out opening the stream.
  std::vector<double> decodes, draws, delays;
  PictureCopier copier;
  std::unique_ptr<PictureData> picture;
  for (int round = 0; round < 3; ++round) {
    auto previous = Clock::now();
    benchfigures::decodeStream(allFrames, [&](const AVFrame& frame) {
      if (!picture) {
        picture = std::make_unique<PictureData>(frame.width, frame.height, AV_PIX_FMT_YUV420P);
        copier.copy(frame, *picture);
      } else {
        decodes.push_back(secondsSince(previous));
      }
      previous = Clock::now();
    });
  }

  Session session("127.0.8.201");
  platform::UserDefaults::standard().setString(QuilmBWProf, "bench:0.001:0.5:1:0.1:3:1");
  for (auto _ : state) {
    session.playAndWait(peers::ServerScript().packet(4, text(frames[0])));
    std::shared_ptr<YUVRGBGLView> view;
    std::unique_ptr<PresentationWatch> watch;
    std::unique_ptr<benchfigures::MinimalGLPass> pass;
    std::vector<Clock::time_point> sent;
    for (int i = 1; i < kFrames; ++i) {
      session.server.play(peers::ServerScript().packet(4, text(frames[i])));
      sent.push_back(Clock::now());  // releases frame i - 1
      platform::RunLoop::main().runUntil(
          [&] {
            if (!view && session.view->streamView()) {
              view = session.view->streamView();
              watch = std::make_unique<PresentationWatch>(view);
              pass = std::make_unique<benchfigures::MinimalGLPass>(
                  static_cast<int>(std::lround(view->frame().width() * view->contentScaleFactor())),
                  static_cast<int>(std::lround(view->frame().height() * view->contentScaleFactor())));
            }
            return Clock::now() >= sent.back() + gap / 2;
          },
          std::chrono::seconds(1));
      if (pass && pass->ready() && picture && i > kWarmUp) {
        const auto start = Clock::now();
        pass->draw(*picture);
        draws.push_back(secondsSince(start));
      }
      platform::RunLoop::main().runUntil([&] { return Clock::now() >= sent.back() + gap; }, std::chrono::seconds(1));
    }
    if (!watch) break;
    const auto drawn = watch->drawn();
    sent.push_back(Clock::now());
    for (std::size_t k = kWarmUp; k + 1 < sent.size(); ++k) {
      auto first = std::lower_bound(drawn.begin(), drawn.end(), sent[k]);
      auto next = std::lower_bound(drawn.begin(), drawn.end(), sent[k + 1]);
      if (next - first == 1) delays.push_back(std::chrono::duration<double>(*first - sent[k]).count() - kPacing);
    }
  }
  platform::UserDefaults::standard().removeObjectForKey(QuilmBWProf);
  if (delays.empty() || draws.empty() || decodes.empty() || !session.view->movieDecoder() ||
      session.view->movieDecoder()->frameRate() != kStreamRate) {
    state.SkipWithError("the pictures could not be timed (no OpenGL ES 2.0 context?)");
    return;
  }
  const double floor = median(decodes) + median(draws);
  const double measured = median(delays);
  state.counters["pictures"] = static_cast<double>(delays.size());
  state.counters["median_ms_packet_to_picture"] = measured * 1000;
  state.counters["floor_ms"] = floor * 1000;
  state.counters["beyond_floor_ms"] = (measured - floor) * 1000;
  state.counters["vs_floor"] = floor / measured;
}
BENCHMARK(BM_VideoPacketToPictureDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SessionCpuPerPicture(benchmark::State& state) {
  constexpr double kSeconds = 10;
  constexpr int kWidth = 320, kHeight = 240;
  const platform::Rect screen{0, 0, 640, 480};
  const peers::DemoStreamOptions demo{.seconds = kSeconds, .width = kWidth, .height = kHeight};
  // The floor: the same pictures decoded by the library and drawn by the minimal GL pass at the
  // session view's render size (it supersamples).
  const auto floorStream = peers::demoVideo(demo);
  benchfigures::MinimalGLPass pass(2 * static_cast<int>(screen.width()), 2 * static_cast<int>(screen.height()));
  if (!pass.ready()) {
    state.SkipWithError("no OpenGL ES 2.0 context");
    return;
  }
  std::vector<double> floorPerPicture, perPicture;
  double peakMegabytes = 0;
  for (auto _ : state) {
    PictureCopier copier;
    std::unique_ptr<PictureData> picture;
    double cpu = cpuSeconds();
    const int decoded = benchfigures::decodeStream(floorStream, [&](const AVFrame& frame) {
      if (!picture) picture = std::make_unique<PictureData>(frame.width, frame.height, AV_PIX_FMT_YUV420P);
      copier.copy(frame, *picture);
      pass.draw(*picture);
    });
    floorPerPicture.push_back((cpuSeconds() - cpu) / std::max(decoded, 1));

    // The server's script is made before the count: encoding it is not the session's work.
    peers::ServerScript script = peers::demoStream(demo);
    Session session("127.0.8.203", screen);
    cpu = cpuSeconds();
    const long before = session.view->streamView() ? session.view->streamView()->presentedCount() : 0;
    if (!session.playAndWait(std::move(script))) {
      state.SkipWithError("the session did not play the stream");
    }
    auto view = session.view->streamView();
    if (view) view->waitUntilDrawn();
    const long pictures = view ? view->presentedCount() - before : 0;
    perPicture.push_back((cpuSeconds() - cpu) / std::max(pictures, 1L));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    peakMegabytes = usage.ru_maxrss / 1024.0;
  }
  const double seconds = median(perPicture);
  state.counters["cpu_ms_per_picture"] = seconds * 1000;
  state.counters["floor_cpu_ms_per_picture"] = median(floorPerPicture) * 1000;
  state.counters["vs_floor"] = median(floorPerPicture) / seconds;
  state.counters["peak_resident_MB"] = peakMegabytes;
}
BENCHMARK(BM_SessionCpuPerPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
