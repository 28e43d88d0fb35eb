#pragma once
// The fixture of the window tests: the program in a real window on a virtual display of the
// test's own, a small web site on loopback whose pages are told apart by colour, and the helpers
// that find those colours in the window's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/peers/ProductWebService.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"
#include "tests/window/VirtualDisplay.h"

namespace windowtests {

using testsupport::ChildProcess;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;

// Generous for a loaded two-core machine: the program starts a web engine.
inline constexpr double kStartSeconds = 90.0 * testsupport::kSlowdown;
inline constexpr double kStepSeconds = 45.0 * testsupport::kSlowdown;

inline const Pixel kHomeGreen{16, 192, 16};
inline const Pixel kLinkRed{192, 16, 16};
inline const Pixel kFieldYellow{240, 240, 0};
inline const Pixel kTwoBlue{16, 16, 192};
inline const Pixel kTypedPurple{160, 32, 160};

inline TestHttpResponse colouredPage(const std::string& colour, const std::string& body = {}) {
  return {
      200,
      {{"Content-Type", "text/html; charset=utf-8"}},
      "<html><head><title>t</title></head><body style='margin:0;background:" + colour + "'>" + body + "</body></html>"};
}

// The home page: a red link block, a yellow text field in a form, on green.
inline const std::string kHomeBody =
    "<a href='/two' style='display:block;height:300px;background:#c01010'>&nbsp;</a>"
    "<form action='/submit'><input name=q style='margin-top:40px;width:500px;height:80px;font-size:40px;"
    "border:0;background:#f0f000'></form>";

inline bool eventually(const std::function<bool()>& condition, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return condition();
}

// The centre of the pixels that `matches` in the rows above `belowRow` (all rows by default),
// when there are at least `least` of them.
inline std::optional<std::pair<int, int>> centreWhere(const WindowPicture& picture,
                                                      const std::function<bool(Pixel)>& matches, long least,
                                                      int belowRow = -1) {
  long count = 0, sumX = 0, sumY = 0;
  int rows = belowRow < 0 ? picture.height : std::min(belowRow, picture.height);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (matches(picture.at(x, y))) ++count, sumX += x, sumY += y;
    }
  }
  if (count < least) return std::nullopt;
  return std::pair<int, int>{static_cast<int>(sumX / count), static_cast<int>(sumY / count)};
}

// The centre of a large enough area of `colour`.
inline std::optional<std::pair<int, int>> centreOf(const WindowPicture& picture, Pixel colour) {
  return centreWhere(
      picture,
      [colour](Pixel p) {
        return std::abs(p.red - colour.red) <= 24 && std::abs(p.green - colour.green) <= 24 &&
               std::abs(p.blue - colour.blue) <= 24;
      },
      2000);
}

// How many pixels of the rectangle from (`x0`, `y0`) to before (`x1`, `y1`) `matches`.
inline long countWhere(const WindowPicture& picture, int x0, int y0, int x1, int y1,
                       const std::function<bool(Pixel)>& matches) {
  long count = 0;
  for (int y = std::max(0, y0); y < std::min(y1, picture.height); ++y) {
    for (int x = std::max(0, x0); x < std::min(x1, picture.width); ++x) count += matches(picture.at(x, y));
  }
  return count;
}

// The box of a page's dialog: the rows where the dialog's light panel colour spans about the
// box's width (the bars above and below the page span the whole window).
struct DialogBox {
  int centreX = 0, top = 0, bottom = 0;
};
inline std::optional<DialogBox> dialogBox(const WindowPicture& picture) {
  DialogBox box{0, -1, -1};
  for (int y = 0; y < picture.height; ++y) {
    long count = 0, sumX = 0;
    for (int x = 0; x < picture.width; ++x) {
      Pixel p = picture.at(x, y);
      bool panel = std::abs(p.red - 247) <= 3 && std::abs(p.green - 247) <= 3 && std::abs(p.blue - 247) <= 3;
      if (panel) ++count, sumX += x;
    }
    if (count < 150 || count > 400) continue;
    if (box.top < 0) box.top = y, box.centreX = static_cast<int>(sumX / count);
    box.bottom = y;
  }
  if (box.top < 0) return std::nullopt;
  return box;
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display.name().empty()) << display.error();
    site = std::make_unique<testsupport::TestHttpServer>([](const TestHttpRequest& request) {
      if (request.target == "/home") return colouredPage("#10c010", kHomeBody);
      if (request.target == "/two") return colouredPage("#1010c0");
      if (request.target == "/band")
        return colouredPage("#10c010", "<div style='height:100px;background:#1010c0'></div>");
      if (request.target == "/typed") return colouredPage("#a020a0");
      if (request.target.rfind("/submit", 0) == 0) return colouredPage("#1010c0");
      return TestHttpResponse{404, {{"Content-Type", "text/plain"}}, "missing"};
    });
  }

  // Starts the program in its window on the home page, with `extra` arguments.
  void start(const std::vector<std::string>& extra = {}) {
    launch(extra);
    ASSERT_TRUE(display.waitForWindow("Tandor", kStartSeconds)) << output();
  }

  // Starts the program as `start` does, without waiting for its window.
  void launch(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> command = {TANDOR_PROGRAM, "--window", "--home", (home.path() / "app").string(),
                                        "--service", service.hostAndPort(), "-QuilmHomePage", site->url("/home"),
                                        // The program's waits for its services stretch with its
                                        // own slowness under a sanitizer.
                                        "--slowdown", std::to_string(testsupport::kSlowdown)};
    // The first-start reminders are left out unless a test is about them.
    if (!remindOfTheBolt) command.insert(command.end(), {"-QuilmBoltRemind", "3"});
    command.insert(command.end(), extra.begin(), extra.end());
    program.reset();
    ++runs;
    // The print client is pointed at a loopback port where no print service answers (port 1,
    // which only the system could take): the program finds no printer whatever the machine has.
    program = std::make_unique<ChildProcess>(
        command, std::map<std::string, std::string>{{"DISPLAY", display.name()}, {"CUPS_SERVER", "127.0.0.1:1"}},
        outputPath());
  }

  // The program's output of its `run`-th start (the latest by default).
  std::filesystem::path outputPath(int run = 0) const {
    return home.path() / ("output" + std::to_string(run ? run : runs) + ".txt");
  }
  std::string wholeOutput(int run = 0) const {
    std::ifstream in(outputPath(run));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string output() const { return wholeOutput().substr(0, 4000); }

  // The program is asked to stop as the desktop asks it, and given the time it needs under a
  // sanitizer to end by itself: a race or leak that a sanitizer finds in the program, on its way
  // or at its end, is in the program's output and fails the test (its exit status alone is not
  // looked at by every test).
  void TearDown() override {
    if (program && program->running()) {
      program->signal(SIGTERM);
      program->waitForExit(kStepSeconds);
    }
    for (int run = 1; run <= runs; ++run) {
      const std::string text = wholeOutput(run);
      const auto report = text.find("Sanitizer:");
      if (report != std::string::npos) ADD_FAILURE() << "run " << run << ":\n" << text.substr(report, 12000);
    }
  }

  bool requested(const std::string& target) const {
    for (const auto& r : site->requests()) {
      if (r.target == target) return true;
    }
    return false;
  }
  std::size_t requestsFor(const std::string& target) const {
    std::size_t count = 0;
    for (const auto& r : site->requests()) count += r.target == target;
    return count;
  }

  // Waits until the window shows enough of `colour`; its centre then.
  std::optional<std::pair<int, int>> waitForColour(Pixel colour, double seconds = kStepSeconds) {
    std::optional<std::pair<int, int>> centre;
    eventually([&] { return (centre = centreOf(display.picture(), colour)).has_value(); }, seconds);
    return centre;
  }

  // Clicks the address field where its address is written, in dark text on the bar at the top
  // (the click selects the whole address), and types `text` over it; false when no address shows.
  bool typeOverTheAddress(const std::string& text) {
    auto address = centreWhere(
        display.picture(), [](Pixel p) { return p.red < 80 && p.green < 80 && p.blue < 80; }, 50, 40);
    if (!address) return false;
    display.click(address->first, address->second);
    display.type(text);
    return true;
  }

  // Visits less than 2 s apart make one entry of a tab's history (as a redirect does). Waits until
  // the visit to `address` is in the tabs file and that window has passed since the program wrote
  // the file, which it does just after stamping the visit's entry: a visit after this one is an
  // entry of its own.
  bool waitUntilTheVisitStandsAlone(const std::string& address) {
    const auto tabsFile = home.path() / "app" / "Documents" / "webviews.plist";
    std::optional<std::chrono::system_clock::time_point> written;
    auto recorded = [&] {
      std::ifstream in(tabsFile, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::error_code error;
      auto modified = std::filesystem::last_write_time(tabsFile, error);
      if (error || text.str().find(address) == std::string::npos) return false;
      written = std::chrono::file_clock::to_sys(modified);
      return true;
    };
    if (!eventually(recorded, kStepSeconds)) return false;
    // The file's time is read from a coarser clock than the program's, a tick behind at most.
    const auto windowEnds = *written + std::chrono::milliseconds(2000 + 100);
    return eventually([&] { return std::chrono::system_clock::now() > windowEnds; }, kStepSeconds);
  }

  // Waits for the program to end by itself; its exit status.
  std::optional<int> waitForExit(double seconds = kStepSeconds) { return program->waitForExit(seconds); }

  VirtualDisplay display;
  testsupport::TempHome home;
  peers::ProductWebService service{"127.0.0.1", 0};
  std::unique_ptr<testsupport::TestHttpServer> site;
  std::unique_ptr<ChildProcess> program;
  int runs = 0;
  bool remindOfTheBolt = false;
};

}  // namespace windowtests
