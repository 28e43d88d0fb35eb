// The web view on the real engine against the floor of the protocol: each step done through
// the web view (its client, its delegate calls, interception and cookie upkeep) and the same
// step done by a minimal driver that writes commands to the same binary's pipe and reads until
// the answer, with nothing else. Steps: engine start to the first page finished, a page load
// on loopback, a page load until the page's first picture is in, and a synchronous script round
// trip. The page load has a second floor: the driver with network events and the main document
// held twice, as the web view has the engine do, so that `vs_page_load_intercepted` shows the
// view's own cost apart from the engine's cost of what the view needs. A third floor also has
// the engine's script domain on, as the view's page reports and scripts need it: the engine then
// makes every new document ready for scripts, which a page without scripts of its own otherwise
// never costs; `vs_page_load_scripted` shows how much of the view's time that is. Real-size pages
// (scripts, a style sheet and pictures, several hundred KB) are loaded by both, interleaved:
// `vs_real_pages` is the floor's time over the view's, each repetition against its own floor;
// beside it, the CPU that each engine (its processes together) and the view's own process spent
// per page, which tells the engine's extra work for the view apart from waits on either side.
// So are pages of 200 inner frames (`vs_frames_pages`) and pages of 30 MB (`vs_big_pages`).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/PagePicture.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"
#include "platform/web/devtools/DevToolsMessage.h"
#include "platform/web/devtools/EngineProcess.h"
#include "tests/support/RecordingWebViewDelegate.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace {

using benchfigures::Clock;
using benchfigures::median;
using benchfigures::secondsSince;
using platform::devtools::Json;

// Pages under "/red/" and "/blue/" are filled with that colour; any other is a short text page.
testsupport::TestHttpServer& pageServer() {
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    std::string body = "<title>bench</title><p>page</p>";
    if (request.target.starts_with("/red/")) body = "<body style='background:#f00'></body>";
    if (request.target.starts_with("/blue/")) body = "<body style='background:#00f'></body>";
    return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html"}}, body};
  });
  return server;
}

// The n-th page of a run that alternates colours, and the colour its picture shows (RGBA).
std::string colouredPage(int n) { return pageServer().url((n % 2 ? "/blue/" : "/red/") + std::to_string(n)); }
std::uint32_t pageColour(int n) { return n % 2 ? 0x0000FFFFu : 0xFF0000FFu; }
std::uint32_t centre(const platform::RGBAImage& picture) {
  return picture.isEmpty() ? 0u : picture.pixel(picture.width / 2, picture.height / 2);
}

testsupport::TempHome& home() {
  static testsupport::TempHome h;
  return h;
}

// The minimal driver: blocking writes and reads on the engine's pipe.
class RawEngine {
 public:
  RawEngine() : process_(platform::devtools::EngineProcess::start(platform::AppFolders::caches() / "RawEngine")) {
    Json target = call("Target.createTarget", {{"url", "about:blank"}});
    targetId_ = target.value("targetId", "");
    Json attached = call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}});
    session_ = attached.value("sessionId", "");
    call("Page.enable", Json::object(), session_);
  }

  Json call(const std::string& method, const Json& params, const std::string& session = {}) {
    long long id = nextId_++;
    write(platform::devtools::commandText(id, method, params, session));
    while (true) {
      auto message = read();
      if (message.id == id) return message.result;
    }
  }
  // Turns on what the web view asks of the engine for every page: network events, and main
  // documents held before they are sent and when their answer is in.
  void interceptDocuments() {
    call("Network.enable", Json::object(), session_);
    Json patterns = Json::array();
    for (const char* stage : {"Request", "Response"})
      patterns.push_back({{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", stage}});
    call("Fetch.enable", {{"patterns", patterns}}, session_);
  }
  // Turns on the script domain, which the web view has on for every page.
  void enableScripts() { call("Runtime.enable", Json::object(), session_); }
  // Navigates and reads until the main frame (the target's own: not one of its inner frames)
  // stopped loading; a held request goes on at once.
  void load(const std::string& url) {
    write(platform::devtools::commandText(nextId_++, "Page.navigate", {{"url", url}}, session_));
    while (true) {
      auto message = read();
      if (message.method == "Page.frameStoppedLoading" && message.params.value("frameId", "") == targetId_) return;
      if (message.method == "Fetch.requestPaused") {
        write(platform::devtools::commandText(nextId_++, "Fetch.continueRequest",
                                              {{"requestId", message.params["requestId"]}}, session_));
      }
    }
  }
  // Navigates with the picture stream on, and reads until a picture of `colour` is in; every
  // picture is decoded and acknowledged, as a client that shows them must.
  void loadUntilPicture(const std::string& url, std::uint32_t colour) {
    write(platform::devtools::commandText(nextId_++, "Page.navigate", {{"url", url}}, session_));
    while (true) {
      auto message = read();
      if (message.method != "Page.screencastFrame") continue;
      write(platform::devtools::commandText(nextId_++, "Page.screencastFrameAck",
                                            {{"sessionId", message.params["sessionId"]}}, session_));
      if (centre(platform::decodePagePicture(message.params["data"].get<std::string>())) == colour) return;
    }
  }
  const std::string& session() const { return session_; }
  int processId() const { return process_->pid(); }

 private:
  void write(std::string text) {
    text.push_back('\0');
    for (std::size_t done = 0; done < text.size();) {
      ssize_t n = ::write(process_->commandFd(), text.data() + done, text.size() - done);
      if (n <= 0) throw std::runtime_error("engine pipe closed");
      done += static_cast<std::size_t>(n);
    }
  }
  platform::devtools::DevToolsMessage read() {
    while (true) {
      auto end = pending_.find('\0');
      if (end != std::string::npos) {
        auto parsed = platform::devtools::parseMessage(std::string_view(pending_).substr(0, end));
        pending_.erase(0, end + 1);
        if (parsed.message) return *parsed.message;
        continue;
      }
      char buffer[65536];
      ssize_t n = ::read(process_->messageFd(), buffer, sizeof buffer);
      if (n <= 0) throw std::runtime_error("engine pipe closed");
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  std::unique_ptr<platform::devtools::EngineProcess> process_;
  std::string pending_;
  std::string session_;
  std::string targetId_;
  long long nextId_ = 1;
};

// The CPU seconds that the process `root` and its descendants have used so far, those of ended
// children that they collected included: what an engine spent, whatever else the machine runs.
double processTreeCpuSeconds(int root) {
  std::map<int, int> parents;
  std::map<int, double> cpu;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (entry.empty() || !std::all_of(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    std::ifstream in(it->path() / "stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto name = text.rfind(')');
    if (name == std::string::npos) continue;
    // After the name: state, ppid, then fields 5 to 17 (utime, stime, cutime, cstime are 14-17).
    std::istringstream fields(text.substr(name + 1));
    std::string state;
    long long ppid = 0, skip = 0, utime = 0, stime = 0, cutime = 0, cstime = 0;
    fields >> state >> ppid;
    for (int field = 5; field <= 13; ++field) fields >> skip;
    fields >> utime >> stime >> cutime >> cstime;
    if (!fields) continue;
    int pid = std::stoi(entry);
    parents[pid] = static_cast<int>(ppid);
    cpu[pid] = static_cast<double>(utime + stime + cutime + cstime) / ticks;
  }
  double total = 0;
  for (const auto& [pid, seconds] : cpu) {
    for (int p = pid; p > 1; p = parents.count(p) ? parents[p] : 0) {
      if (p == root) {
        total += seconds;
        break;
      }
    }
  }
  return total;
}

// The longest a page's load is waited for: a page of 200 inner frames took the view 40 s on two
// cores of a machine at a load of 30 (the bare client 20 s).
constexpr std::chrono::seconds kPagePatience{180};

bool loadAndWait(platform::WebView& view, testsupport::RecordingWebViewDelegate& delegate, const std::string& url) {
  int ends = delegate.ends();
  platform::URLRequest request;
  request.url = url;
  view.loadRequest(request);
  return platform::RunLoop::main().runUntil([&] { return delegate.ends() > ends; }, kPagePatience);
}

// Runs `step` once per iteration and records the median of its wall-clock times: as the floor
// `floors[0]`, or, when `compared`, beside each of `floors` measured earlier in this run.
template <typename Step>
void measure(benchmark::State& state, std::initializer_list<const char*> floors, bool compared, Step step) {
  std::vector<double> seconds;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!step()) state.SkipWithError("no page");
    seconds.push_back(secondsSince(start));
  }
  if (compared) {
    for (const char* floor : floors) benchfigures::compareWithFloor(state, floor, median(seconds));
  } else {
    benchfigures::floors()[*floors.begin()] = median(seconds);
  }
}

// A web view in the key window: on screen, so that it gets the page's pictures.
struct ShownView {
  ShownView() {
    view = std::make_shared<platform::WebView>(platform::Rect{0, 0, 800, 600});
    view->setDelegate(&delegate);
    window->addSubview(view);
    window->makeKeyAndVisible();
  }
  ~ShownView() {
    view->removeFromSuperview();
    view.reset();
    platform::RunLoop::main().poll();
  }
  std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect{0, 0, 800, 600});
  testsupport::RecordingWebViewDelegate delegate;
  std::shared_ptr<platform::WebView> view;
};

void BM_Floor_StartToFirstPage(benchmark::State& state) {
  home();
  measure(state, {"start"}, false, [] {
    RawEngine engine;
    engine.load(pageServer().url("/"));
    return true;
  });
}
BENCHMARK(BM_Floor_StartToFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

void BM_WebView_StartToFirstPage(benchmark::State& state) {
  home();
  measure(state, {"start"}, true, [] {
    platform::WebEngine::shared().endProcess();
    ShownView shown;
    return loadAndWait(*shown.view, shown.delegate, pageServer().url("/"));
  });
}
BENCHMARK(BM_WebView_StartToFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// Loads of the bench's pages by a bare client of the engine, set up by `prepare`.
void floorPageLoads(benchmark::State& state, const char* figure, const std::function<void(RawEngine&)>& prepare) {
  home();
  RawEngine engine;
  prepare(engine);
  int n = 0;
  measure(state, {figure}, false, [&] {
    engine.load(pageServer().url("/" + std::to_string(n++)));
    return true;
  });
}

void BM_Floor_PageLoad(benchmark::State& state) {
  floorPageLoads(state, "page_load", [](RawEngine&) {});
}
BENCHMARK(BM_Floor_PageLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// The same loads by a client that has the engine do what the web view has it do for every page,
// so that the view's own part of its time shows apart from the engine's.
void BM_Floor_PageLoadIntercepted(benchmark::State& state) {
  floorPageLoads(state, "page_load_intercepted", [](RawEngine& engine) { engine.interceptDocuments(); });
}
BENCHMARK(BM_Floor_PageLoadIntercepted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// The intercepted loads with the script domain on as well.
void BM_Floor_PageLoadScripted(benchmark::State& state) {
  floorPageLoads(state, "page_load_scripted", [](RawEngine& engine) {
    engine.interceptDocuments();
    engine.enableScripts();
  });
}
BENCHMARK(BM_Floor_PageLoadScripted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_WebView_PageLoad(benchmark::State& state) {
  home();
  ShownView shown;
  int n = 0;
  measure(state, {"page_load", "page_load_intercepted", "page_load_scripted"}, true,
          [&] { return loadAndWait(*shown.view, shown.delegate, pageServer().url("/" + std::to_string(n++))); });
}
BENCHMARK(BM_WebView_PageLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// Real-size pages: 20 pages of several hundred KB each, with two scripts that run, a style
// sheet and three pictures of their own, served on loopback.
constexpr int kRealPages = 20;

// `size` bytes of `unit` repeated, each copy numbered so that nothing compresses or repeats.
std::string filler(const std::string& unit, std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += unit + std::to_string(i) + "\n";
  return text;
}

// An uncompressed 24-bit picture of `side` x `side` pixels in the page's colours.
std::string bitmap(int side, int seed) {
  std::string row;
  for (int x = 0; x < side; ++x) {
    row += static_cast<char>((x * 3 + seed) & 0xff);
    row += static_cast<char>((x + seed * 7) & 0xff);
    row += static_cast<char>((seed * 13) & 0xff);
  }
  while (row.size() % 4) row += '\0';
  std::string pixels;
  for (int y = 0; y < side; ++y) pixels += row;
  auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
  };
  std::uint32_t fileSize = 54 + static_cast<std::uint32_t>(pixels.size());
  return "BM" + le(fileSize, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(side, 4) + le(side, 4) + le(1, 2) + le(24, 2) +
         le(0, 4) + le(static_cast<std::uint32_t>(pixels.size()), 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4) +
         pixels;
}

testsupport::TestHttpResponse realPagePart(const std::string& target) {
  // "/real/<run>/<page>/<part>"
  auto last = target.rfind('/');
  std::string part = target.substr(last + 1);
  int seed = static_cast<int>(std::hash<std::string>{}(target)&0xff);
  if (part == "page") {
    std::string body =
        "<html><head><title>real</title><link rel=stylesheet href='style.css'>"
        "<script src='one.js'></script><script src='two.js' defer></script></head><body>";
    for (int i = 0; i < 3; ++i) body += "<img src='picture" + std::to_string(i) + ".bmp' width=200 height=200>";
    body += "<div id=text>" +
            filler("<p class=p>A paragraph of the page's text, with <b>some</b> markup</p>", 120 * 1024) +
            "</div></body></html>";
    return {200, {{"Content-Type", "text/html"}}, body};
  }
  if (part == "style.css") {
    return {200,
            {{"Content-Type", "text/css"}},
            filler(".c" + std::to_string(seed) + " { color: #123; margin: 2px }", 50 * 1024)};
  }
  if (part.ends_with(".js")) {
    std::string script = "var total" + part.substr(0, 3) + " = 0;\n" +
                         filler("total" + part.substr(0, 3) + " += String('x').length; // line ", 100 * 1024) +
                         "document.querySelectorAll('p').forEach((p, i) => { if (i % 50 == 0) p.title = 't' + i; });\n";
    return {200, {{"Content-Type", "application/javascript"}}, script};
  }
  return {200, {{"Content-Type", "image/bmp"}}, bitmap(180, seed)};
}

// A page of 200 inner frames, each a small document of its own: "/frames/<run>/<page>/page"
// and its ".../frame<n>".
constexpr int kInnerFrames = 200;
testsupport::TestHttpResponse framesPagePart(const std::string& target) {
  std::string part = target.substr(target.rfind('/') + 1);
  if (part == "page") {
    std::string body = "<html><head><title>frames</title></head><body>";
    for (int i = 0; i < kInnerFrames; ++i)
      body += "<iframe src='frame" + std::to_string(i) + "' width=60 height=40></iframe>";
    return {200, {{"Content-Type", "text/html"}}, body + "</body></html>"};
  }
  return {200, {{"Content-Type", "text/html"}}, "<p>" + part + "</p>"};
}

// A page of 30 MB: a few paragraphs of text and, as sites embed their data, 30 MB of it in a
// data block that the page parses but does not lay out: "/big/<run>/<page>/page". It is made
// once, before the server answers, and sent as it is: every load gets it as promptly.
std::shared_ptr<const std::string> bigPageBody() {
  return std::make_shared<const std::string>(
      "<html><head><title>big</title></head><body>" +
      filler("<p class=p>A paragraph of a long page's text, with <i>some</i> markup</p>", 20 * 1000) +
      "<script type='text/plain' id=data>" + filler("an entry of the page's data, number ", 30 * 1000 * 1000) +
      "</script></body></html>");
}

testsupport::TestHttpServer& realPageServer() {
  static testsupport::TestHttpServer server([big = bigPageBody()](const testsupport::TestHttpRequest& request) {
    if (request.target.starts_with("/frames/")) return framesPagePart(request.target);
    if (request.target.starts_with("/big/")) {
      return testsupport::TestHttpResponse{.headers = {{"Content-Type", "text/html"}}, .preparedBody = big};
    }
    return realPagePart(request.target);
  });
  return server;
}

// Each repetition loads `pages` pages under "/<kind>/" by a bare client doing the engine work
// the view has it do (network events, documents held twice, the script domain on) and by the
// view, each under addresses of their own, one page of each in turn, so that both see the same
// load of a busy machine (the view's page shown before the floor's next begins); the
// repetition's figure `vs_<figure>` is the floor's median time over the view's, and the
// per-page medians of each repetition are reported too. The view draws at the window's scale
// (1), as the program does: the floor's page has that scale too.
void pagesAgainstFloor(benchmark::State& state, const std::string& kind, int pages, const std::string& figure) {
  home();
  platform::Screen::main().setScale(1);
  ShownView shown;
  RawEngine engine;
  engine.interceptDocuments();
  engine.enableScripts();
  // Both load a first page before any load is timed, the view's shown: opening a page (its
  // process started, the view's own set-up of it) is no part of a page's load.
  engine.load(pageServer().url("/"));
  if (!loadAndWait(*shown.view, shown.delegate, pageServer().url("/"))) state.SkipWithError("no page");
  platform::RunLoop::main().runUntil([&] { return shown.view->pagePictureIsOfCurrentDocument(); }, kPagePatience);
  std::vector<double> ratios, floorPages, viewPages, floorEngineCpu, viewEngineCpu, viewOwnCpu;
  int run = 0;
  for (auto _ : state) {
    auto address = [&](const char* who, int page) {
      return realPageServer().url("/" + kind + "/" + std::to_string(run) + who + "/" + std::to_string(page) + "/page");
    };
    std::vector<double> floorTimes, viewTimes;
    const int floorEngine = engine.processId();
    const int viewEngine = platform::WebEngine::shared().processId();
    double floorCpu = 0, viewCpu = 0, ownCpu = 0;
    for (int page = 0; page < pages; ++page) {
      double before = processTreeCpuSeconds(floorEngine);
      auto start = Clock::now();
      engine.load(address("f", page));
      floorTimes.push_back(secondsSince(start));
      floorCpu += processTreeCpuSeconds(floorEngine) - before;

      double viewBefore = processTreeCpuSeconds(viewEngine);
      double ownBefore = processTreeCpuSeconds(getpid()) - viewBefore - processTreeCpuSeconds(floorEngine);
      start = Clock::now();
      if (!loadAndWait(*shown.view, shown.delegate, address("v", page))) state.SkipWithError("no page");
      viewTimes.push_back(secondsSince(start));
      // The view's work for the page goes on after its load (its picture): the floor's next
      // page does not share the cores with it, and its CPU counts for the view.
      platform::RunLoop::main().runUntil([&] { return shown.view->pagePictureIsOfCurrentDocument(); }, kPagePatience);
      double viewAfter = processTreeCpuSeconds(viewEngine);
      viewCpu += viewAfter - viewBefore;
      ownCpu += processTreeCpuSeconds(getpid()) - viewAfter - processTreeCpuSeconds(floorEngine) - ownBefore;
    }
    floorEngineCpu.push_back(floorCpu / pages);
    viewEngineCpu.push_back(viewCpu / pages);
    viewOwnCpu.push_back(ownCpu / pages);
    ++run;
    floorPages.push_back(median(floorTimes));
    viewPages.push_back(median(viewTimes));
    ratios.push_back(floorPages.back() / viewPages.back());
  }
  state.counters["floor_page_ms"] = median(floorPages) * 1000;
  state.counters["view_page_ms"] = median(viewPages) * 1000;
  state.counters["vs_" + figure] = median(ratios);
  state.counters["vs_" + figure + "_worst"] = *std::min_element(ratios.begin(), ratios.end());
  // Where the time goes, in CPU per page: the floor's engine, the view's engine, and the view's
  // own process (its main thread and picture decoding).
  state.counters["floor_engine_cpu_ms"] = median(floorEngineCpu) * 1000;
  state.counters["view_engine_cpu_ms"] = median(viewEngineCpu) * 1000;
  state.counters["view_own_cpu_ms"] = median(viewOwnCpu) * 1000;
}

void BM_WebView_RealPagesAgainstFloor(benchmark::State& state) {
  pagesAgainstFloor(state, "real", kRealPages, "real_pages");
}
BENCHMARK(BM_WebView_RealPagesAgainstFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 2 pages of 200 inner frames each, and 2 pages of 30 MB, against the same floor: the engine
// alone spends some 10 s of CPU on a page of 200 inner frames on this machine.
void BM_WebView_FramesPagesAgainstFloor(benchmark::State& state) {
  pagesAgainstFloor(state, "frames", 2, "frames_pages");
}
BENCHMARK(BM_WebView_FramesPagesAgainstFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_WebView_BigPagesAgainstFloor(benchmark::State& state) { pagesAgainstFloor(state, "big", 2, "big_pages"); }
BENCHMARK(BM_WebView_BigPagesAgainstFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Floor_LoadToPicture(benchmark::State& state) {
  home();
  RawEngine engine;
  engine.call("Emulation.setDeviceMetricsOverride",
              {{"width", 800}, {"height", 600}, {"deviceScaleFactor", 1}, {"mobile", false}}, engine.session());
  engine.call("Page.startScreencast", {{"format", "png"}, {"everyNthFrame", 1}}, engine.session());
  int n = 0;
  measure(state, {"load_to_picture"}, false, [&] {
    engine.loadUntilPicture(colouredPage(n), pageColour(n));
    ++n;
    return true;
  });
}
BENCHMARK(BM_Floor_LoadToPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_WebView_LoadToPicture(benchmark::State& state) {
  home();
  platform::Screen::main().setScale(1);
  ShownView shown;
  int n = 0;
  measure(state, {"load_to_picture"}, true, [&] {
    platform::URLRequest request;
    request.url = colouredPage(n);
    std::uint32_t colour = pageColour(n++);
    shown.view->loadRequest(request);
    return platform::RunLoop::main().runUntil([&] { return centre(shown.view->pagePicture()) == colour; },
                                              platform::seconds(30));
  });
}
BENCHMARK(BM_WebView_LoadToPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_Floor_ScriptRoundTrip(benchmark::State& state) {
  home();
  RawEngine engine;
  engine.load(pageServer().url("/"));
  measure(state, {"script"}, false, [&] {
    benchmark::DoNotOptimize(
        engine.call("Runtime.evaluate", {{"expression", "document.title"}, {"returnByValue", true}}, engine.session()));
    return true;
  });
}
BENCHMARK(BM_Floor_ScriptRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

void BM_WebView_ScriptRoundTrip(benchmark::State& state) {
  home();
  ShownView shown;
  if (!loadAndWait(*shown.view, shown.delegate, pageServer().url("/"))) state.SkipWithError("no page");
  measure(state, {"script"}, true,
          [&] { return shown.view->stringByEvaluatingJavaScriptFromString("document.title") == "bench"; });
}
BENCHMARK(BM_WebView_ScriptRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

// CPU seconds used so far by the engine's process group (the engine and its helpers) and by this
// program.
double cpuSeconds(int engineGroup) {
  double ticks = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;  // processes only
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string skip;
    long pgrp = 0, utime = 0, stime = 0;
    fields >> skip >> skip >> pgrp;  // state, parent, group
    for (int i = 0; i < 8; ++i) fields >> skip;
    fields >> utime >> stime;
    if (pgrp == engineGroup || name == std::to_string(getpid())) ticks += utime + stime;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The share of a core that the engine and this program use while `html` is open in a tab that is
// not shown: the median of three 2 s windows, after the page has loaded.
double hiddenTabCpuShare(benchmark::State& state, const std::string& html) {
  home();
  ShownView tab;
  tab.view->removeFromSuperview();
  tab.view->loadHTMLString(html, "");
  if (!platform::RunLoop::main().runUntil([&] { return tab.delegate.finishes > 0; }, std::chrono::seconds(60))) {
    state.SkipWithError("no page");
  }
  int group = platform::WebEngine::shared().processId();
  std::vector<double> shares;
  for (auto _ : state) {
    double cpu = cpuSeconds(group);
    auto start = Clock::now();
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::seconds(2));
    shares.push_back((cpuSeconds(group) - cpu) / secondsSince(start));
  }
  return median(shares);
}

// The floor: a still, empty page in a hidden tab, which is what an idle engine costs.
void BM_Floor_IdleEngineCpu(benchmark::State& state) {
  double share = hiddenTabCpuShare(state, "<body></body>");
  benchfigures::floors()["idle_engine_cpu"] = share;
  state.counters["cpu_share_of_a_core"] = share;
}
BENCHMARK(BM_Floor_IdleEngineCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A page that paints every frame, open in a tab that is not shown (goal: the engine's idle cost,
// under 5 % of a core), printed beside the idle engine's share.
void BM_WebView_HiddenAnimatedTabCpu(benchmark::State& state) {
  double share = hiddenTabCpuShare(
      state,
      "<body><div id=d style='width:400px;height:400px'></div><script>let n = 0;"
      "(function paint() { d.style.background = 'hsl(' + (n++ % 360) + ',80%,50%)'; requestAnimationFrame(paint); })();"
      "</script></body>");
  state.counters["cpu_share_of_a_core"] = share;
  if (auto idle = benchfigures::floors().find("idle_engine_cpu"); idle != benchfigures::floors().end()) {
    state.counters["idle_engine_cpu_share"] = idle->second;
  }
}
BENCHMARK(BM_WebView_HiddenAnimatedTabCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
