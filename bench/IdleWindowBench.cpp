// What the desktop window costs while nothing changes: a static screen (a bar and a table of 40
// rows) shown in the window on a virtual X display of the bench's own, the main run loop left to
// run, and the process's CPU time over the wall time it ran as the share of one core. Measured in
// turns within each iteration: the floor, the same process and run loop with no window open
// ("bare_loop"; "window_core_percent" is what the window adds to it), and the same window stepped
// by a 60 Hz poll-and-render timer, the way it used to wait for events ("vs_poll60": how many
// times less the idle window costs than that poll). The goal is under 0.2% of a core idle.
// A second bench shows what page views add to that window while their pages stand still. A third
// measures the whole program as a person runs it (`tandor --window` on the phone): its own process,
// every thread of it, with a still page shown, then with the file manager shown, each measured once
// the process has gone quiet after its start or the click (how long that took: "*_settle_seconds");
// beside it what the web engine's processes cost meanwhile ("engine_*"), which the goal does not count.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFigures.h"
#include "bench/OwnDisplay.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenWindow.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RecordingWebViewDelegate.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace {

using namespace platform;
using benchfigures::OwnDisplay;

constexpr Size kSize{768, 1024};
constexpr double kPhaseSeconds = 3;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class Rows : public TableViewDataSource {
 public:
  int tableViewNumberOfRowsInSection(TableView&, int) override { return 40; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath ip) override {
    auto cell = std::make_shared<TableViewCell>();
    cell->textLabel()->setText("Row " + std::to_string(ip.row) + " of the list");
    return cell;
  }
};

// The share of a core that the process used while the main run loop ran for `seconds`, as the
// program runs it: until stopped, waiting for its events and timers in between.
double coreShareWhileRunning(double seconds) {
  double cpu = cpuSeconds();
  auto start = benchfigures::Clock::now();
  TimerHandle end;
  end.start(seconds, false, [] { RunLoop::main().stop(); });
  RunLoop::main().run();
  return (cpuSeconds() - cpu) / benchfigures::secondsSince(start);
}

// The static screen, key and visible: a bar and a table of 40 rows.
struct StaticScreen {
  StaticScreen() {
    Screen::main().setSize(kSize);
    Application::shared().setStatusBarHidden(true);
    window->setBackgroundColor(Color::white());
    auto bar = std::make_shared<NavigationBar>(Rect(0, 0, kSize.width, 44));
    auto item = std::make_shared<NavigationItem>();
    item->setTitle("Downloads");
    bar->setItems({item});
    window->addSubview(bar);
    table->setDataSource(&rows);
    window->addSubview(table);
    window->makeKeyAndVisible();
  }
  ~StaticScreen() {
    table->setDataSource(nullptr);
    Screen::main().setSize({0, 0});
  }
  Rows rows;
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(Point{}, kSize));
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 44, kSize.width, kSize.height - 44));
};

// Points this process's windows at `display`; false, with the bench skipped, when it could not start.
bool useDisplay(const OwnDisplay& display, benchmark::State& state) {
  if (display.name().empty()) {
    state.SkipWithError("no virtual X display (Xvfb) could start");
    return false;
  }
  setenv("DISPLAY", display.name().c_str(), 1);
  return true;
}

void BM_IdleWindow(benchmark::State& state) {
  OwnDisplay display;
  if (!useDisplay(display, state)) return;
  StaticScreen shown;
  // The floor: the same process with no window open, its run loop left alone as long.
  std::vector<double> bare, idle, polled;
  for (auto _ : state) {
    bare.push_back(coreShareWhileRunning(kPhaseSeconds));
    std::string error;
    auto screen = ScreenWindow::open(1.0, error);
    if (!screen) {
      state.SkipWithError(error.c_str());
      break;
    }
    screen->start();
    coreShareWhileRunning(1);  // the window shows its first picture and settles
    idle.push_back(coreShareWhileRunning(kPhaseSeconds));
    TimerHandle poll;
    poll.start(1.0 / ScreenWindow::kFramesPerSecond, true, [&] { screen->step(); });
    polled.push_back(coreShareWhileRunning(kPhaseSeconds));
  }
  double bareShare = benchfigures::median(bare), idleShare = benchfigures::median(idle);
  double pollShare = benchfigures::median(polled);
  state.counters["idle_core_percent"] = idleShare * 100;
  state.counters["bare_loop_core_percent"] = bareShare * 100;
  state.counters["window_core_percent"] = std::max(0.0, idleShare - bareShare) * 100;
  state.counters["poll60_core_percent"] = pollShare * 100;
  if (idleShare > 0) state.counters["vs_poll60"] = pollShare / idleShare;
}
BENCHMARK(BM_IdleWindow)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();

// Page views whose pages stand still, as a person's open tabs, in turns within each iteration:
// the window of BM_IdleWindow with the engine running and no page view (the floor: the engine's
// upkeep in this process), then with one page shown over the table, then with kHiddenPages more
// in hidden tabs. "shown_page_core_percent" is what the shown page view adds to the process while
// nothing changes, "hidden_page_core_percent" what each hidden one adds (the engine's own
// processes are not counted).
constexpr int kHiddenPages = 10;

void BM_IdleWindowWithPages(benchmark::State& state) {
  OwnDisplay display;
  if (!useDisplay(display, state)) return;
  StaticScreen shown;
  testsupport::RecordingWebViewDelegate delegate;
  auto addPage = [&](View& tab) {
    auto view = std::make_shared<WebView>(Rect(0, 44, kSize.width, 400));
    view->setDelegate(&delegate);
    tab.addSubview(view);
    view->loadHTMLString("<body style='background:#eee'><h1>A page</h1><p>that stands still</p></body>", "");
    return view;
  };
  std::string error;
  auto screen = ScreenWindow::open(1.0, error);
  if (!screen) {
    state.SkipWithError(error.c_str());
    return;
  }
  screen->start();
  std::vector<std::shared_ptr<View>> tabs;
  for (int i = 0; i < kHiddenPages; ++i) {
    tabs.push_back(std::make_shared<View>(Rect(Point{}, kSize)));
    tabs.back()->setHidden(true);
    shown.window->insertSubviewAtIndex(tabs.back(), 0);
  }
  std::vector<std::shared_ptr<WebView>> views;
  // Adds the pages to `parents` and lets them load and settle.
  auto open = [&](const std::vector<View*>& parents) {
    int before = delegate.finishes;
    for (View* parent : parents) views.push_back(addPage(*parent));
    bool loaded = RunLoop::main().runUntil(
        [&] { return delegate.finishes >= before + static_cast<int>(parents.size()); }, seconds(60));
    coreShareWhileRunning(1);
    return loaded;
  };
  std::vector<View*> hiddenTabs;
  for (auto& tab : tabs) hiddenTabs.push_back(tab.get());
  std::vector<double> none, one, all;
  for (auto _ : state) {
    for (auto& view : views) view->removeFromSuperview();
    views.clear();
    coreShareWhileRunning(1);  // the pages that went are closed in the engine
    none.push_back(coreShareWhileRunning(kPhaseSeconds));
    if (!open({shown.window.get()})) return state.SkipWithError("the shown page did not load");
    one.push_back(coreShareWhileRunning(kPhaseSeconds));
    if (!open(hiddenTabs)) return state.SkipWithError("the hidden pages did not load");
    all.push_back(coreShareWhileRunning(kPhaseSeconds));
  }
  double noneShare = benchfigures::median(none), oneShare = benchfigures::median(one);
  double allShare = benchfigures::median(all);
  state.counters["engine_only_core_percent"] = noneShare * 100;
  state.counters["shown_page_core_percent"] = std::max(0.0, oneShare - noneShare) * 100;
  state.counters["hidden_page_core_percent"] = std::max(0.0, allShare - oneShare) * 100 / kHiddenPages;
  for (auto& view : views) view->removeFromSuperview();
  WebEngine::shared().endProcess();
}
BENCHMARK(BM_IdleWindowWithPages)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();

// The CPU time (user and system) of process `pid` so far, in seconds.
double processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The processes that `pid` started, and theirs, and so on (the web engine's).
std::vector<pid_t> descendants(pid_t pid) {
  std::map<pid_t, std::vector<pid_t>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state;
    pid_t parent = 0;
    if (fields >> state >> parent) children[parent].push_back(std::stoi(name));
  }
  std::vector<pid_t> found;
  std::vector<pid_t> next{pid};
  while (!next.empty()) {
    pid_t p = next.back();
    next.pop_back();
    for (pid_t child : children[p]) {
      found.push_back(child);
      next.push_back(child);
    }
  }
  return found;
}

// The CPU time so far of each process that `pid` started (directly or not).
std::map<pid_t, double> descendantsCpuSeconds(pid_t pid) {
  std::map<pid_t, double> cpu;
  for (pid_t child : descendants(pid)) cpu[child] = processCpuSeconds(child);
  return cpu;
}

// The share of a core that process `pid` used over the next `seconds`, and that of the processes
// it started (those that ran through the whole time).
struct Shares {
  double program = 0;
  double children = 0;
};
Shares processShareOver(pid_t pid, double seconds) {
  double cpu = processCpuSeconds(pid);
  auto children = descendantsCpuSeconds(pid);
  auto start = benchfigures::Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  Shares shares;
  double programCpu = processCpuSeconds(pid);
  double childrenCpu = 0;
  for (const auto& [child, after] : descendantsCpuSeconds(pid)) {
    if (children.count(child)) childrenCpu += after - children[child];
  }
  double elapsed = benchfigures::secondsSince(start);
  shares.program = (programCpu - cpu) / elapsed;
  shares.children = childrenCpu / elapsed;
  return shares;
}

// Waits until process `pid` has used no CPU time for kQuietSeconds on end (its start or the last
// step's work is over, steady wake-ups are what is left), at most kSettleDeadlineSeconds; the
// seconds it waited. A process that never quiets is measured all the same once the deadline passes,
// so a steady wake-up more often than the quiet span still shows in the figure.
double waitUntilQuiet(pid_t pid) {
  constexpr double kQuietSeconds = 3;
  constexpr double kSettleDeadlineSeconds = 90;
  auto start = benchfigures::Clock::now();
  auto quietSince = start;
  double cpu = processCpuSeconds(pid);
  while (benchfigures::secondsSince(start) < kSettleDeadlineSeconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    double now = processCpuSeconds(pid);
    if (now != cpu) {
      cpu = now;
      quietSince = benchfigures::Clock::now();
    } else if (benchfigures::secondsSince(quietSince) >= kQuietSeconds) {
      break;
    }
  }
  return benchfigures::secondsSince(start);
}

// Runs `command` on `display` to its end.
void runOn(const OwnDisplay& display, const std::vector<std::string>& command, const std::filesystem::path& output) {
  testsupport::ChildProcess child(command, {{"DISPLAY", display.name()}}, output);
  child.waitForExit(30);
}

void BM_IdleProgram(benchmark::State& state) {
  constexpr double kProgramPhaseSeconds = 20;  // CPU time is counted in 10 ms ticks
  OwnDisplay display;
  if (display.name().empty()) return state.SkipWithError("no virtual X display (Xvfb) could start");
  testsupport::TempHome home;
  testsupport::TestHttpServer site([](const testsupport::TestHttpRequest&) {
    return testsupport::TestHttpResponse{
        200, {{"Content-Type", "text/html"}}, "<html><body style='margin:0;background:#10c010'>still</body></html>"};
  });
  std::vector<double> page, files, enginePage, engineFiles, pageSettle, filesSettle;
  for (auto _ : state) {
    std::filesystem::remove_all(home.path() / "app");
    testsupport::ChildProcess program(
        {TANDOR_PROGRAM, "--window", "--idiom", "phone", "--home", (home.path() / "app").string(), "-QuilmHomePage",
         site.url("/still"), "-QuilmBoltRemind", "3"},
        {{"DISPLAY", display.name()}}, home.path() / "program.log");
    auto deadline = benchfigures::Clock::now() + std::chrono::seconds(120);
    while (site.requests().empty() && program.running() && benchfigures::Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (site.requests().empty()) return state.SkipWithError("the program did not load its page");
    pageSettle.push_back(waitUntilQuiet(program.pid()));  // the page is drawn and the start is over
    Shares shares = processShareOver(program.pid(), kProgramPhaseSeconds);
    page.push_back(shares.program);
    enginePage.push_back(shares.children);
    // The window at the display's corner; a click on the bottom bar's download button shows the
    // file manager.
    const auto log = home.path() / "xdotool.log";
    runOn(display, {"/usr/bin/xdotool", "search", "--sync", "--name", "Tandor", "windowmove", "0", "0"}, log);
    runOn(display, {"/usr/bin/xdotool", "mousemove", "155", "458", "click", "1"}, log);
    filesSettle.push_back(waitUntilQuiet(program.pid()));
    shares = processShareOver(program.pid(), kProgramPhaseSeconds);
    files.push_back(shares.program);
    engineFiles.push_back(shares.children);
  }
  double pageShare = benchfigures::median(page), filesShare = benchfigures::median(files);
  constexpr double kGoal = 0.002;  // 0.2% of a core
  state.counters["page_core_percent"] = pageShare * 100;
  state.counters["file_manager_core_percent"] = filesShare * 100;
  state.counters["page_vs_goal"] = pageShare / kGoal;
  state.counters["file_manager_vs_goal"] = filesShare / kGoal;
  state.counters["engine_page_core_percent"] = benchfigures::median(enginePage) * 100;
  state.counters["engine_file_manager_core_percent"] = benchfigures::median(engineFiles) * 100;
  state.counters["page_settle_seconds"] = benchfigures::median(pageSettle);
  state.counters["file_manager_settle_seconds"] = benchfigures::median(filesSettle);
}
BENCHMARK(BM_IdleProgram)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
