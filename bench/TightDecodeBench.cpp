// Tight decoding with a frame buffer attached: MB/s of the fixture server's recorded stream
// (lossless, and with JPEG) through the framebuffer readers, beside LibVNCClient decoding the
// same recorded bytes in the same run. LibVNCClient reads them from a loopback socket that a
// replay thread fills, so its figure includes that socket's cost. The second benchmark reports
// the readers' rate over the library's as "vs_library", both measured in the CPU time of the
// decoding thread: on a loaded machine the wall clock favours the library, whose thread sleeps
// on its socket and is woken first, over the readers, which never wait.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <rfb/rfbclient.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "session/framebuffer/readers/TrueColorFrameBuffer.h"
#include "tests/peers/RecordingReaderChain.h"
#include "tests/peers/framebuffer/FramebufferRecording.h"

namespace {

using peers::FramebufferRecording;
// The calling thread's own CPU time.
struct ThreadCpuClock {
  static std::chrono::nanoseconds now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  }
};

// Bytes per second of the readers, by stream (lossless, JPEG), from the first benchmark.
double readersRate[2] = {0, 0};

const FramebufferRecording& recording(bool jpeg) {
  static const FramebufferRecording lossless = [] {
    peers::RfbFixtureServer server(640, 480);
    return FramebufferRecording::record(server, {.compressionLevel = 6});
  }();
  static const FramebufferRecording withJpeg = [] {
    peers::RfbFixtureServer server(640, 480);
    return FramebufferRecording::record(server, {.jpegQuality = 8, .compressionLevel = 6});
  }();
  return jpeg ? withJpeg : lossless;
}

void TandorTight(benchmark::State& state) {
  const auto& r = recording(state.range(0) != 0);
  const auto start = ThreadCpuClock::now();
  for (auto _ : state) {
    peers::RecordingReaderChain chain;
    tandor::TrueColorFrameBuffer frameBuffer(r.width, r.height);
    chain.setFrameBuffer(&frameBuffer);
    chain.offer(r.stream);
    if (!chain.reasons.empty() || chain.updatesCompleted != static_cast<int>(r.updateEnds.size())) {
      state.SkipWithError("the readers did not read the stream");
      break;
    }
    benchmark::DoNotOptimize(frameBuffer.pixels().data());
  }
  const double seconds = std::chrono::duration<double>(ThreadCpuClock::now() - start).count();
  if (seconds > 0)
    readersRate[state.range(0) != 0] = static_cast<double>(state.iterations() * r.stream.size()) / seconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.stream.size()));
}

// Serves one client on a loopback port: the RFB 3.8 handshake with security None and a server
// init of the recording's size, then the recorded bytes (after the 8-byte stand-in).
class ReplayServer {
 public:
  explicit ReplayServer(const FramebufferRecording& r) : recording_(r) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
      throw std::runtime_error("no loopback listener");
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ReplayServer() {
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  void serve() {
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    std::vector<std::uint8_t> out{'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'};
    send(fd, out);
    receive(fd, 12);
    send(fd, {1, 1});
    receive(fd, 1);
    send(fd, {0, 0, 0, 0});
    receive(fd, 1);  // ClientInit
    const auto w = static_cast<std::uint8_t>(recording_.width), h = static_cast<std::uint8_t>(recording_.height);
    send(fd, {static_cast<std::uint8_t>(recording_.width >> 8),
              w,
              static_cast<std::uint8_t>(recording_.height >> 8),
              h,
              32,
              24,
              0,
              1,
              0,
              255,
              0,
              255,
              0,
              255,
              16,
              8,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0});
    send(fd, std::vector<std::uint8_t>(recording_.stream.begin() + 8, recording_.stream.end()));
    // The client's own messages are read until it closes.
    std::uint8_t sink[4096];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    ::close(fd);
  }
  static void send(int fd, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  static void receive(int fd, std::size_t count) {
    std::uint8_t b[64];
    while (count > 0) {
      ssize_t n = ::recv(fd, b, std::min(count, sizeof b), 0);
      if (n <= 0) return;
      count -= static_cast<std::size_t>(n);
    }
  }

  const FramebufferRecording& recording_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

void quiet(const char*, ...) {}

void LibVNCClientTight(benchmark::State& state) {
  const auto& r = recording(state.range(0) != 0);
  rfbClientLog = rfbClientErr = quiet;
  std::chrono::nanoseconds decoding{};
  for (auto _ : state) {
    state.PauseTiming();
    ReplayServer server(r);
    rfbClient* client = rfbGetClient(8, 3, 4);
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = server.port();
    client->format.redShift = 16;
    client->format.greenShift = 8;
    client->format.blueShift = 0;
    if (!rfbInitClient(client, nullptr, nullptr)) {
      state.SkipWithError("LibVNCClient did not connect");
      break;
    }
    state.ResumeTiming();
    const auto start = ThreadCpuClock::now();
    bool read = true;
    for (std::size_t update = 0; update < r.updateEnds.size() && read; ++update) {
      // Bytes the client has already buffered are not seen by a wait on its socket.
      const bool ready = client->buffered > 0 || WaitForMessage(client, 5000000) > 0;
      read = ready && HandleRFBServerMessage(client);
    }
    decoding += ThreadCpuClock::now() - start;
    state.PauseTiming();
    benchmark::DoNotOptimize(client->frameBuffer);
    ::close(client->sock);
    client->sock = RFB_INVALID_SOCKET;
    std::free(client->frameBuffer);
    rfbClientCleanup(client);
    if (!read) {
      state.SkipWithError("LibVNCClient did not read the stream");
      break;
    }
    state.ResumeTiming();
  }
  const double bytes = static_cast<double>(state.iterations() * r.stream.size());
  const double seconds = std::chrono::duration<double>(decoding).count();
  if (seconds > 0 && readersRate[state.range(0) != 0] > 0) {
    state.counters["vs_library"] = readersRate[state.range(0) != 0] / (bytes / seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(TandorTight)->ArgName("jpeg")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibVNCClientTight)->ArgName("jpeg")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
