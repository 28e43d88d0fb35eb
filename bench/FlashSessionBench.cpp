// The browser's switch of a tab to a remote session, each figure beside its floor from the same
// run, all against the same loopback rendering server (drawing start, then small H.264 video):
// - BM_BareSessionViewToFirstPicture (the floor "bare_view"): a session view alone, from its
//   connection request to its first picture drawn.
// - BM_StartFlashSessionToFirstPicture: the browser screen's start of a session in the active
//   tab (session view, overlay, layout) to the first picture drawn in the tab.
// - BM_ParkedViewReusedToDrawingAgain: a parked session view taken back by a new start, to its
//   next picture drawn (the server streams again right after the start).
// - BM_OlderEngineViewToFirstPicture: the older framebuffer engine's session view alone, from
//   its connection request until it has started and has a picture, beside "bare_view" (its
//   server sends its init message, then the same video).
// - BM_NewerEngineClickToServer (the floor "newer_click") and BM_OlderEngineClickToServer: a
//   mouse click through the window's own input at the middle of a running session view of each
//   engine, until its server has the pointer message with the button down (the goal: 0.15 s).
// Figures are medians of the passes.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchFigures.h"
#include "browser/BrowserViewController.h"
#include "browser/control/BrowserControllers.h"
#include "common/ServiceHost.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowInput.h"
#include "session/UIRemoteViewBrowser.h"
#include "session/decoding/YUVRGBGLView.h"
#include "session/framebuffer/UIFlashViewBrowser.h"
#include "session/framebuffer/VNCContentView.h"
#include "tests/peers/DemoStream.h"
#include "tests/peers/ProductWebService.h"
#include "tests/peers/RenderingServer.h"
#include "tests/peers/ServerScript.h"
#include "tests/support/SessionPort.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace {

using namespace tandor;
using benchfigures::Clock;
using benchfigures::median;
using benchfigures::secondsSince;

constexpr const char* kAddress = "127.0.23.90";

// The session port is a free one the kernel picks for this run, so that runs at once never meet;
// the older engine's server listens on the same port number on an address of its own.
struct Peer {
  Peer() : server(kAddress, 0), service(kAddress, 0) {
    testsupport::useSessionPort(server.port());
    service.setProfileReply(platform::Value(platform::Dictionary{{"h", platform::Value(std::string(kAddress))},
                                                                 {"appid", platform::Value("bench")}})
                                .toJSON());
    setServiceHost(service.hostAndPort());
    server.setGreeting(peers::demoStream({.seconds = 10, .width = 160, .height = 120}));
    auto& defaults = platform::UserDefaults::standard();
    defaults.setInteger("QuilmPortValue", 7);
    defaults.setInteger("QuilmFlashEngineV2", 3);
    defaults.setInteger("QuilmBoltRemind", 3);
    platform::Application::shared().launch();
  }
  testsupport::TempHome home;
  peers::RenderingServer server;
  peers::ProductWebService service;
};

Peer& peer() {
  static Peer shared;
  return shared;
}

long picturesDrawn(const RemoteConnection* view) {
  auto stream = view ? view->streamView() : nullptr;
  return stream ? stream->presentedCount() : 0;
}

bool waitForPictures(const RemoteConnection* view, long count) {
  return platform::RunLoop::main().runUntil([&] { return picturesDrawn(view) >= count; }, std::chrono::seconds(30));
}

struct QuietDelegate : RemoteConnectionDelegate {
  void connectionHasTerminatedWithReason(RemoteConnection&, const std::string&) override {}
};

void BM_BareSessionViewToFirstPicture(benchmark::State& state) {
  peer();
  std::vector<double> samples;
  for (auto _ : state) {
    QuietDelegate delegate;
    auto view = std::make_shared<UIRemoteViewBrowser>(platform::Rect{0, 0, 320, 480});
    view->setDelegate(&delegate);
    auto start = Clock::now();
    view->resizeFrame(view->frame());
    view->startFlashConnection();
    if (!waitForPictures(view.get(), 1)) {
      state.SkipWithError("no picture");
      break;
    }
    samples.push_back(secondsSince(start));
    view->setDelegate(nullptr);
    view->disconnect();
    view.reset();
    platform::RunLoop::main().poll();
  }
  benchfigures::floors()["bare_view"] = median(samples);
  state.counters["median_ms"] = median(samples) * 1000;
}

// Stands where the browser screen does for the older engine: hears the session's start, and
// hands the decoder's pictures back to the view's connection.
struct OlderEngineScreen : VNCViewDelegate, UpdateMovieImageProtocol, std::enable_shared_from_this<OlderEngineScreen> {
  void sessionStarted(VNCView&) override { started = true; }
  std::weak_ptr<UpdateMovieImageProtocol> movieImageReceiver() override { return shared_from_this(); }
  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override {
    if (view && view->connection()) view->connection()->updateMovieImage(std::move(image));
  }
  UIFlashViewBrowser* view = nullptr;
  bool started = false;
};

// A rendering server of the older engine on an address of its own: the server's init message on
// the framebuffer channel, then the same video as the newer engine's peer, in real time.
struct OlderEnginePeer {
  static constexpr const char* kAddress = "127.0.23.91";
  OlderEnginePeer() : server(kAddress, peer().server.port()) {
    const peers::DemoStreamOptions options{.seconds = 10, .width = 160, .height = 120};
    const auto video = peers::demoVideo(options);
    const int frames = static_cast<int>(options.seconds * options.frameRate);
    const std::size_t piece = (video.size() + frames - 1) / frames;
    peers::ServerScript script;
    script.packet(1, std::string(8, '\0'));
    for (std::size_t at = 0; at < video.size(); at += piece) {
      script.packet(4, std::string(video.begin() + at, video.begin() + std::min(video.size(), at + piece)));
      script.pause(1.0 / options.frameRate);
    }
    server.setGreeting(script);
  }
  peers::RenderingServer server;
};

// One server for every benchmark of the older engine: a second one could not bind its address.
OlderEnginePeer& olderPeer() {
  static OlderEnginePeer shared;
  return shared;
}

// The session view alone, from its connection request until it has started (the browser screen
// shows it from then on) and has a picture to show; the two moments are also given apart.
void BM_OlderEngineViewToFirstPicture(benchmark::State& state) {
  olderPeer();
  peer().service.setProfileReply(
      platform::Value(platform::Dictionary{{"h", std::string(OlderEnginePeer::kAddress)}, {"appid", "bench"}})
          .toJSON());
  std::vector<double> samples, started, pictured;
  for (auto _ : state) {
    auto screen = std::make_shared<OlderEngineScreen>();
    auto view = std::make_shared<UIFlashViewBrowser>(platform::Rect{0, 0, 320, 480});
    screen->view = view.get();
    view->setDelegate(static_cast<VNCViewDelegate*>(screen.get()));
    const auto start = Clock::now();
    view->startFlashConnection();
    double startedAt = 0, picturedAt = 0;
    auto shown = [&] {
      if (!startedAt && screen->started) startedAt = secondsSince(start);
      if (!picturedAt && view->getContentView() && view->getContentView()->videoImage())
        picturedAt = secondsSince(start);
      return startedAt && picturedAt;
    };
    if (!platform::RunLoop::main().runUntil(shown, std::chrono::seconds(30))) {
      state.SkipWithError("no picture shown");
      break;
    }
    samples.push_back(std::max(startedAt, picturedAt));
    started.push_back(startedAt);
    pictured.push_back(picturedAt);
    view->setDelegate(nullptr);
    view->disconnect();
    view->stop();
    view.reset();
    platform::RunLoop::main().poll();
  }
  peer().service.setProfileReply(
      platform::Value(platform::Dictionary{{"h", std::string(kAddress)}, {"appid", "bench"}}).toJSON());
  state.counters["median_ms"] = median(samples) * 1000;
  state.counters["started_ms"] = median(started) * 1000;
  state.counters["picture_ms"] = median(pictured) * 1000;
  benchfigures::compareWithFloor(state, "bare_view", median(samples));
}

// The browser screen in a window, on a local page of the loopback site.
struct Screen {
  Screen()
      : site([](const testsupport::TestHttpRequest&) {
          return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html"}}, "<title>Page</title>"};
        }) {
    peer();
    platform::UserDefaults::standard().setString("QuilmHomePage", site.url("/"));
    browser = std::make_shared<BrowserViewController>(controllers);
    window = std::make_shared<platform::Window>();
    root = std::make_shared<platform::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(browser->view());
  }
  ~Screen() {
    browser->stopFlashSessionImmediately();
    browser.reset();
    platform::RunLoop::main().poll();
  }
  const RemoteConnection* session() const { return dynamic_cast<const RemoteConnection*>(browser->theView().get()); }

  testsupport::TestHttpServer site;
  tandor::BrowserModel model;
  tandor::BrowserControllers controllers{model};
  std::shared_ptr<BrowserViewController> browser;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::ViewController> root;
};

void BM_StartFlashSessionToFirstPicture(benchmark::State& state) {
  Screen screen;
  std::vector<double> samples;
  for (auto _ : state) {
    auto start = Clock::now();
    screen.browser->startFlashSession();
    if (!waitForPictures(screen.session(), 1)) {
      state.SkipWithError("no picture");
      break;
    }
    samples.push_back(secondsSince(start));
    screen.browser->stopFlashSessionImmediately();
    platform::RunLoop::main().poll();
  }
  state.counters["median_ms"] = median(samples) * 1000;
  benchfigures::compareWithFloor(state, "bare_view", median(samples));
}

void BM_ParkedViewReusedToDrawingAgain(benchmark::State& state) {
  Screen screen;
  screen.browser->startFlashSession();
  if (!waitForPictures(screen.session(), 1)) {
    state.SkipWithError("no picture");
    return;
  }
  // New pictures for every reuse, sent once the start is under way.
  const auto pictures = peers::demoStream({.seconds = 10, .width = 160, .height = 120});
  std::vector<double> samples;
  for (auto _ : state) {
    state.PauseTiming();
    screen.browser->stopFlashSession();
    platform::RunLoop::main().poll();
    long before = picturesDrawn(screen.session());
    state.ResumeTiming();
    auto start = Clock::now();
    screen.browser->startFlashSession();
    peer().server.play(pictures);
    if (!waitForPictures(screen.session(), before + 1)) {
      state.SkipWithError("no picture");
      break;
    }
    samples.push_back(secondsSince(start));
  }
  state.counters["median_ms"] = median(samples) * 1000;
  benchfigures::compareWithFloor(state, "bare_view", median(samples));
}

// Pointer messages with a button down that `server`'s latest session has received.
std::size_t pressesReceived(const peers::RenderingServer& server) {
  auto sessions = server.sessions();
  if (sessions.empty()) return 0;
  std::size_t presses = 0;
  for (const auto& m : sessions.back().messages) presses += m.type == 5 && !m.fields.empty() && m.fields[0] != 0;
  return presses;
}

// Clicks the middle of `view` (shown in a window of its own) once a pass, and times each click
// until `server` has its press.
std::vector<double> clicksToServer(benchmark::State& state, platform::View& view,
                                   const peers::RenderingServer& server) {
  auto window = std::make_shared<platform::Window>(view.frame());
  window->makeKeyAndVisible();
  window->addSubview(view.shared_from_this());
  platform::WindowInput input(window.get());
  const platform::Point middle{view.frame().width() / 2, view.frame().height() / 2};
  std::vector<double> samples;
  for (auto _ : state) {
    const std::size_t before = pressesReceived(server);
    const auto start = Clock::now();
    input.click(middle);
    if (!platform::RunLoop::main().runUntil([&] { return pressesReceived(server) > before; },
                                            std::chrono::seconds(10))) {
      state.SkipWithError("no press reached the server");
      break;
    }
    samples.push_back(secondsSince(start));
    // Apart from the next click by more than a double click's time on any desktop.
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(800));
  }
  view.removeFromSuperview();
  return samples;
}

void BM_NewerEngineClickToServer(benchmark::State& state) {
  peer();
  QuietDelegate delegate;
  auto view = std::make_shared<UIRemoteViewBrowser>(platform::Rect{0, 0, 320, 480});
  view->setDelegate(&delegate);
  view->resizeFrame(view->frame());
  view->startFlashConnection();
  if (!waitForPictures(view.get(), 1)) {
    state.SkipWithError("no picture");
    return;
  }
  const auto samples = clicksToServer(state, *view, peer().server);
  view->setDelegate(nullptr);
  view->disconnect();
  platform::RunLoop::main().poll();
  benchfigures::floors()["newer_click"] = median(samples);
  state.counters["median_ms"] = median(samples) * 1000;
}

void BM_OlderEngineClickToServer(benchmark::State& state) {
  auto& older = olderPeer();
  peer().service.setProfileReply(
      platform::Value(platform::Dictionary{{"h", std::string(OlderEnginePeer::kAddress)}, {"appid", "bench"}})
          .toJSON());
  auto screen = std::make_shared<OlderEngineScreen>();
  auto view = std::make_shared<UIFlashViewBrowser>(platform::Rect{0, 0, 320, 480});
  screen->view = view.get();
  view->setDelegate(static_cast<VNCViewDelegate*>(screen.get()));
  view->startFlashConnection();
  if (platform::RunLoop::main().runUntil([&] { return screen->started; }, std::chrono::seconds(30))) {
    const auto samples = clicksToServer(state, *view, older.server);
    state.counters["median_ms"] = median(samples) * 1000;
    benchfigures::compareWithFloor(state, "newer_click", median(samples));
  } else {
    state.SkipWithError("the session did not start");
  }
  view->setDelegate(nullptr);
  view->disconnect();
  view->stop();
  platform::RunLoop::main().poll();
  peer().service.setProfileReply(
      platform::Value(platform::Dictionary{{"h", std::string(kAddress)}, {"appid", "bench"}}).toJSON());
}

}  // namespace

BENCHMARK(BM_BareSessionViewToFirstPicture)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartFlashSessionToFirstPicture)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParkedViewReusedToDrawingAgain)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OlderEngineViewToFirstPicture)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NewerEngineClickToServer)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OlderEngineClickToServer)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
