// The program `tandor` as its users run it: options it refuses with status 2 and a clear
// message, a session that ends before the program still leaves its last picture, and the
// screenshot shows the session.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "platform/foundation/Files.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageDecoding.h"
#include "tests/peers/DemoStream.h"
#include "tests/peers/ProductWebService.h"
#include "tests/peers/RenderingServer.h"
#include "tests/peers/framebuffer/FramebufferShim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OneConnectionPeer.h"
#include "tests/support/Patience.h"
#include "tests/support/SessionPort.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace {

// The program's run times below are for an ordinary build; under a sanitizer they stretch.
using testsupport::kSlowdown;

// Waits for `condition`, at most `limit` (stretched as above).
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  return testsupport::waitUntil(condition, limit * kSlowdown, std::chrono::milliseconds(50));
}

std::string contentsOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

// The lines of the program's output that begin with `prefix`.
std::size_t linesStartingWith(const std::string& output, const std::string& prefix) {
  std::size_t count = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) count += line.starts_with(prefix);
  return count;
}

struct ProgramRun {
  int status = -1;
  std::string output;
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class ProgramTest : public testing::Test {
 protected:
  // `prefix` runs before the program (for example "timeout -s TERM 3").
  ProgramRun run(const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string command = prefix + quoted(TANDOR_PROGRAM);
    bool homeGiven = false;
    for (const auto& arg : args) {
      command += " " + quoted(arg);
      homeGiven = homeGiven || arg == "--home";
    }
    if (!homeGiven) command += " --home " + quoted((home.path() / "app").string());
    const auto log = home.path() / "output.txt";
    command += " >" + quoted(log.string()) + " 2>&1 </dev/null";
    ProgramRun result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.output = output();
    return result;
  }

  // Starts the program in the background, to be ended by `stop` once the test has seen what it
  // waits for: a busy machine takes its own time to start the program and its session.
  std::unique_ptr<testsupport::ChildProcess> start(const std::vector<std::string>& args,
                                                   const std::map<std::string, std::string>& environment = {}) {
    std::vector<std::string> command{TANDOR_PROGRAM, "--home", (home.path() / "app").string()};
    command.insert(command.end(), args.begin(), args.end());
    return std::make_unique<testsupport::ChildProcess>(command, environment, home.path() / "output.txt");
  }
  // Ends a program `start` began with SIGTERM and waits for its end.
  ProgramRun stop(testsupport::ChildProcess& program) {
    program.signal(SIGTERM);
    auto status = program.waitForExit(60.0 * kSlowdown);
    return {status.value_or(-1), output()};
  }
  std::string output() const { return contentsOf(home.path() / "output.txt"); }
  // Waits until the program has shown its session's first picture.
  bool waitForFirstPicture() {
    return waitFor([&] { return output().find("session: first picture shown") != std::string::npos; },
                   std::chrono::seconds(120));
  }

  testsupport::TempHome home;
};

TEST_F(ProgramTest, RunTimesOutsideTheUsableRangeAreRefused) {
  for (const char* seconds : {"9.3e9", "1e30", "1e-400", "0", "-3", "abc", "5s", "inf", "nan"}) {
    auto result = run({"--for", seconds});
    EXPECT_EQ(result.status, 2) << seconds << ": " << result.output;
    EXPECT_NE(result.output.find("--for takes"), std::string::npos) << seconds << ": " << result.output;
    EXPECT_EQ(result.output.find("stopped cleanly"), std::string::npos) << seconds;
  }
  auto shortRun = run({"--for", "0.01"});
  EXPECT_EQ(shortRun.status, 0) << shortRun.output;
  EXPECT_NE(shortRun.output.find("stopped cleanly"), std::string::npos);
}

TEST_F(ProgramTest, SlowdownFactorsOutsideTheUsableRangeAreRefused) {
  for (const char* factor : {"0", "101", "-2", "2.5", "x", ""}) {
    auto result = run({"--slowdown", factor, "--for", "0.01"});
    EXPECT_EQ(result.status, 2) << factor << ": " << result.output;
    EXPECT_NE(result.output.find("--slowdown takes"), std::string::npos) << factor << ": " << result.output;
  }
  auto slowRun = run({"--slowdown", "100", "--for", "0.01"});
  EXPECT_EQ(slowRun.status, 0) << slowRun.output;
}

TEST_F(ProgramTest, AHomeThatCannotServeIsAClearError) {
  const auto file = home.path() / "a-file";
  std::ofstream(file) << "x";
  for (const std::string& folder : {std::string(), file.string(), (file / "below").string()}) {
    auto result = run({"--home", folder, "--for", "0.01"});
    EXPECT_EQ(result.status, 2) << "'" << folder << "': " << result.output;
    EXPECT_NE(result.output.find("home"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("stopped cleanly"), std::string::npos) << result.output;
  }
}

TEST_F(ProgramTest, ASnapshotPathThatIsNoRegularFileIsRefused) {
  const auto fifo = home.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto link = home.path() / "link-to-pipe";
  std::filesystem::create_symlink(fifo, link);
  for (const std::string& path : {std::string("/dev/full"), fifo.string(), link.string(), home.path().string()}) {
    auto result = run({"--snapshot", path, "--for", "0.01"});
    EXPECT_EQ(result.status, 2) << path << ": " << result.output;
    EXPECT_NE(result.output.find("not a regular file"), std::string::npos) << result.output;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(ProgramTest, AScreenshotPathThatCannotBeWrittenIsRefusedAtStart) {
  const auto closed = home.path() / "closed";
  std::filesystem::create_directory(closed);
  std::filesystem::permissions(closed, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case {
    std::string path, reason;
  };
  std::vector<Case> cases = {{home.path().string(), "not a regular file"},
                             {(home.path() / "missing" / "s.png").string(), "no existing folder"}};
  // The superuser writes into any folder.
  if (::geteuid() != 0) cases.push_back({(closed / "s.png").string(), "cannot be written"});
  for (const Case& c : cases) {
    auto result = run({"--screenshot", c.path, "--for", "0.01"});
    EXPECT_EQ(result.status, 2) << c.path << ": " << result.output;
    EXPECT_NE(result.output.find(c.reason), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("started"), std::string::npos) << result.output;
  }
  std::filesystem::permissions(closed, std::filesystem::perms::owner_all);
}

TEST_F(ProgramTest, AServiceThatIsNoHostAndPortIsRefused) {
  for (const char* value : {"", " ", "a host", "host/path", "host?q=1", "host:", "host:0", "host:65536", "host:80x",
                            "user@host", "http://host"}) {
    auto result = run({"--service", value, "--for", "0.01"});
    EXPECT_EQ(result.status, 2) << "'" << value << "': " << result.output;
    EXPECT_NE(result.output.find("--service takes HOST"), std::string::npos) << result.output;
  }
  for (const char* value : {"localhost", "127.0.0.1:8085", "[::1]:8085"}) {
    auto result = run({"--service", value, "--for", "0.01"});
    EXPECT_EQ(result.status, 0) << "'" << value << "': " << result.output;
  }
}

TEST_F(ProgramTest, AQuitAtTheEndOfTheRunTimeSavesTheTabsAndClearsWhatPrivateBrowsingPromises) {
  using testsupport::TestHttpResponse;
  using Clock = std::chrono::steady_clock;
  // When the visited page's load event reached the site (0: not yet).
  std::atomic<Clock::rep> loadedAt{0};
  testsupport::TestHttpServer site([&](const testsupport::TestHttpRequest& request) {
    if (request.target == "/home") return TestHttpResponse{200, {{"Content-Type", "text/html"}}, "<title>h</title>"};
    if (request.target == "/loaded") {
      loadedAt = Clock::now().time_since_epoch().count();
      return TestHttpResponse{204, {}, ""};
    }
    return TestHttpResponse{200,
                            {{"Content-Type", "text/html"}, {"Set-Cookie", "lasting=kept; Max-Age=3600; Path=/"}},
                            "<title>Visited</title><script>onload = () => fetch('/loaded');</script>"};
  });
  peers::ProductWebService service("127.0.0.1", 0);
  // The program records the visit once the page has loaded, a moment after the page's own load
  // event: the run time must leave it that moment.
  const auto margin = std::chrono::seconds(3 * kSlowdown);
  for (std::string privateBrowsing : {"1", "0"}) {
    SCOPED_TRACE("private browsing setting " + privateBrowsing);
    const auto app = home.path() / "app";
    // A machine so busy that the page loaded late leaves no run time to judge the quit by: the
    // program runs again, for twice as long as the page took to load and more.
    std::chrono::seconds runningTime(20 * kSlowdown);
    bool judged = false;
    for (int run = 0; run < 3 && !judged; ++run) {
      std::filesystem::remove_all(app);
      loadedAt = 0;
      const auto spawned = Clock::now();
      // The address handed over overtakes the home page, which the site also answers.
      auto program =
          start({"--service", service.hostAndPort(), "--for", std::to_string(runningTime.count()), "-QuilmHomePage",
                 site.url("/home"), "-QuilmPrivateBrowsing", privateBrowsing, site.url("/visited")});
      const auto due = spawned + runningTime;
      testsupport::waitUntil([&] { return loadedAt != 0; }, due - Clock::now(), std::chrono::milliseconds(50));
      const auto loaded = Clock::time_point(Clock::duration(loadedAt.load()));
      if (loadedAt == 0 || loaded + margin > due) {
        const auto tookToLoad = (loadedAt == 0 ? Clock::now() : loaded) - spawned;
        runningTime = std::chrono::ceil<std::chrono::seconds>(2 * tookToLoad + margin);
        stop(*program);
        continue;
      }
      judged = true;
      const auto status =
          program->waitForExit(std::chrono::duration<double>(due - Clock::now()).count() + 60.0 * kSlowdown);
      ASSERT_EQ(status, 0) << output();
      EXPECT_EQ(contentsOf(app / "Library" / "Preferences" / "defaults.plist").find("QuilmCrash"), std::string::npos);
      bool kept = privateBrowsing == "1";
      if (kept) {
        EXPECT_NE(contentsOf(app / "Documents" / "webviews.plist").find("/visited"), std::string::npos);
      }
      EXPECT_EQ(contentsOf(app / "Documents" / "history.plist").find("/visited") != std::string::npos, kept);
      EXPECT_EQ(contentsOf(app / "Library" / "Cookies.plist").find("lasting") != std::string::npos, kept);
    }
    EXPECT_TRUE(judged) << "the page loaded too late three times over";
  }
}

TEST_F(ProgramTest, HelpSaysWhatTheAddressesTheRunTimeAndTheExitStatusMean) {
  auto result = run({"--help"});
  EXPECT_EQ(result.status, 0);
  for (const char* text : {"flash", "until it is interrupted", "Exit status"}) {
    EXPECT_NE(result.output.find(text), std::string::npos) << text;
  }
}

TEST_F(ProgramTest, ASessionThatEndsBeforeTheProgramLeavesItsLastPictureBehindALink) {
  const std::string address = "127.0.10.3";
  peers::RenderingServer renderer(address, 0);
  testsupport::useSessionPort(renderer.port());
  peers::ProductWebService service("127.0.0.1", 0);
  service.setProfileReply(platform::Value(platform::Dictionary{{"h", address}, {"appid", "test"}}).toJSON());
  renderer.setGreeting(peers::demoStream({.seconds = 2.5, .width = 64, .height = 48}));

  // The snapshot path is a link: the file it points to receives the picture.
  const auto target = home.path() / "picture.jpg";
  const auto link = home.path() / "snapshot.jpg";
  std::filesystem::create_symlink(target, link);
  auto program = start({"--service", service.hostAndPort(), "--snapshot", link.string(), "-QuilmPortValue", "7",
                        "vantorflash://demo.test/"});
  // The server ends the session once a picture is shown (pictures still queued when the session
  // ends are dropped, not drawn).
  ASSERT_TRUE(waitForFirstPicture()) << output();
  renderer.play(peers::ServerScript().close());
  ASSERT_TRUE(waitFor([&] { return output().find("session: ended") != std::string::npos; }, std::chrono::seconds(120)))
      << output();
  auto result = stop(*program);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(linesStartingWith(result.output, "session: first picture shown"), 1u) << result.output;
  EXPECT_NE(result.output.find("session: ended: Connection to server lost"), std::string::npos) << result.output;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  ASSERT_TRUE(std::filesystem::is_regular_file(target)) << result.output;
  std::ifstream jpeg(target, std::ios::binary);
  unsigned char magic[2] = {};
  jpeg.read(reinterpret_cast<char*>(magic), 2);
  EXPECT_EQ(magic[0], 0xFF);
  EXPECT_EQ(magic[1], 0xD8);
  const auto ended = result.output.find("stopped cleanly");
  EXPECT_NE(ended, std::string::npos);
  EXPECT_LT(result.output.find("last picture saved"), ended);
}

// The most frequent colour of the picture (to 1/16 per channel, black left out) and its share
// of all the pixels.
struct Share {
  int red = 0, green = 0, blue = 0;
  double fraction = 0;
};

Share mostFrequentColour(const std::filesystem::path& path) {
  auto bytes = platform::readFile(path);
  platform::RGBAImage image = bytes ? platform::decodeImage(*bytes) : platform::RGBAImage{};
  std::map<int, int> counts;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    int r = image.pixels[i] >> 4, g = image.pixels[i + 1] >> 4, b = image.pixels[i + 2] >> 4;
    if (r + g + b > 0) ++counts[r << 8 | g << 4 | b];
  }
  auto best = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
  if (best == counts.end()) return {};
  return {best->first >> 8, best->first >> 4 & 15, best->first & 15, best->second / (image.pixels.size() / 4.0)};
}

// The session's picture (a coloured field crossed by a bar) covers much of the screen.
void expectScreenShowsThePicture(const std::filesystem::path& screen, const std::filesystem::path& picture) {
  Share field = mostFrequentColour(picture), shown = mostFrequentColour(screen);
  EXPECT_GT(field.fraction, 0.5);
  EXPECT_NEAR(shown.red, field.red, 1);
  EXPECT_NEAR(shown.green, field.green, 1);
  EXPECT_NEAR(shown.blue, field.blue, 1);
  EXPECT_GT(shown.fraction, 0.3);
}

TEST_F(ProgramTest, AScreenshotOfARunningSessionShowsTheServersColouredField) {
  const std::string address = "127.0.10.7";
  peers::RenderingServer renderer(address, 0);
  testsupport::useSessionPort(renderer.port());
  peers::ProductWebService service("127.0.0.1", 0);
  service.setProfileReply(platform::Value(platform::Dictionary{{"h", address}, {"appid", "test"}}).toJSON());
  renderer.setGreeting(peers::demoStream({.seconds = 30}));

  const auto screen = home.path() / "screen.png", picture = home.path() / "picture.jpg";
  // The browser's plug-in reminder (an alert, which dims the screen) was shown often enough.
  auto program = start({"--service", service.hostAndPort(), "--screenshot", screen.string(), "--snapshot",
                        picture.string(), "-QuilmPortValue", "7", "-QuilmBoltRemind", "3", "vantorflash://demo.test/"});
  ASSERT_TRUE(waitForFirstPicture()) << output();
  auto result = stop(*program);
  ASSERT_EQ(result.status, 0) << result.output;
  auto bytes = platform::readFile(screen);
  ASSERT_TRUE(bytes);
  auto size = platform::Image::pixelSize(*bytes);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, (platform::Size{1536, 2048}));  // the tablet's screen in pixels
  expectScreenShowsThePicture(screen, picture);
}

TEST_F(ProgramTest, AScreenshotOfARunningFramebufferSessionShowsTheVideoChannelsPicture) {
  const std::string address = "127.0.10.8";
  peers::RfbFixtureServer fixture(64, 48);
  peers::FramebufferShim shim(address, 0, fixture);
  testsupport::useSessionPort(shim.port());
  peers::ProductWebService service("127.0.0.1", 0);
  service.setProfileReply(platform::Value(platform::Dictionary{{"h", address}, {"appid", "test"}}).toJSON());
  shim.setGreeting(peers::demoStream({.seconds = 30}));

  const auto screen = home.path() / "screen.png", picture = home.path() / "picture.jpg";
  auto program =
      start({"--service", service.hostAndPort(), "--screenshot", screen.string(), "--snapshot", picture.string(),
             "-QuilmPortValue", "7", "-QuilmFlashEngineV2", "0", "-QuilmBoltRemind", "3", "vantorflash://demo.test/"});
  ASSERT_TRUE(waitForFirstPicture()) << output();
  auto result = stop(*program);
  ASSERT_EQ(result.status, 0) << result.output;
  // The server's commands, the first picture (once, of many) and the end (the program's own,
  // without a reason) are logged.
  EXPECT_GT(linesStartingWith(result.output, "session: command "), 0u) << result.output;
  EXPECT_EQ(linesStartingWith(result.output, "session: first picture shown"), 1u) << result.output;
  EXPECT_EQ(linesStartingWith(result.output, "session: ended"), 1u) << result.output;
  expectScreenShowsThePicture(screen, picture);
}

TEST_F(ProgramTest, AFramebufferServerThatNeverDrawsEndsTheSessionOnceWithTheTimeOutsReason) {
  const std::string address = "127.0.10.9";
  // Accepts the session and sends nothing.
  boost::asio::io_context context;
  boost::asio::ip::tcp::acceptor silent(context, {boost::asio::ip::make_address(address), 0});
  testsupport::useSessionPort(silent.local_endpoint().port());
  peers::ProductWebService service("127.0.0.1", 0);
  service.setProfileReply(platform::Value(platform::Dictionary{{"h", address}, {"appid", "test"}}).toJSON());
  const auto picture = home.path() / "picture.jpg";
  auto program = start({"--service", service.hostAndPort(), "--snapshot", picture.string(), "-QuilmPortValue", "7",
                        "-QuilmFlashEngineV2", "0", "vantorflash://demo.test/"});
  // The session gives up after 20 s without a picture.
  ASSERT_TRUE(waitFor([&] { return output().find("session: ended") != std::string::npos; }, std::chrono::seconds(120)))
      << output();
  auto result = stop(*program);
  EXPECT_EQ(linesStartingWith(result.output, "session: ended"), 1u) << result.output;
  EXPECT_EQ(linesStartingWith(result.output, "session: ended: Unable to connect to remote server"), 1u)
      << result.output;
  EXPECT_EQ(linesStartingWith(result.output, "session: no picture to save"), 1u) << result.output;
  EXPECT_EQ(linesStartingWith(result.output, "session: first picture shown"), 0u) << result.output;
}

TEST_F(ProgramTest, SigtermEndsTheProgramPromptlyWhileTheServerFloodsItWithRelays) {
  const std::string address = "127.0.10.5";
  peers::RenderingServer renderer(address, 0);
  testsupport::useSessionPort(renderer.port());
  peers::ProductWebService service("127.0.0.1", 0);
  service.setProfileReply(platform::Value(platform::Dictionary{{"h", address}, {"appid", "test"}}).toJSON());
  // Ever new relays, and the same one again and again, to a port where nobody listens.
  const std::string target = "127.0.0.1;" + std::to_string(testsupport::closedLoopbackPort());
  peers::ServerScript flood;
  for (int i = 0; i < 20000; ++i) {
    flood.command("xr" + std::to_string(i % 2 ? i : 1) + ";" + target);
  }
  renderer.setGreeting(flood);

  // The signal comes once the flood is under way (the program starts its web engine first, which
  // takes its time on a busy machine); from then on the end must be prompt.
  auto program = start({"--service", service.hostAndPort(), "-QuilmPortValue", "7", "vantorflash://demo.test/"});
  ASSERT_TRUE(
      waitFor([&] { return !renderer.sessions().empty() && renderer.sessions()[0].header; }, std::chrono::seconds(120)))
      << output();
  const auto signalled = std::chrono::steady_clock::now();
  auto result = stop(*program);
  const auto took = std::chrono::steady_clock::now() - signalled;
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("signal 15, quitting"), std::string::npos) << result.output.substr(0, 2000);
  EXPECT_NE(result.output.find("stopped cleanly"), std::string::npos);
  // Prompt: well under the time a backlog of relays would hold the quit back, even on a busy machine.
  EXPECT_LT(took, std::chrono::seconds(10) * kSlowdown);
}

// Saved files that cannot be read (a folder in each one's place) are each named once and treated
// as missing; as they cannot be saved either, the run ends saying so, with status 3, and a
// corrupt file is set aside whole instead of being overwritten.
TEST_F(ProgramTest, UnreadableAndCorruptSavedFilesAreNamedKeptAndReportedInTheExitStatus) {
  const auto app = home.path() / "app";
  const std::vector<std::filesystem::path> folders = {
      app / "Documents" / "webviews.plist", app / "Documents" / "bookmark.plist",
      app / "Documents" / ".downloads",     app / "Documents" / ".playlists" / "Favorites",
      app / "Library" / "Cookies.plist",    app / "Library" / "Preferences" / "defaults.plist",
  };
  for (const auto& folder : folders) std::filesystem::create_directories(folder / "inside");
  const std::string torn = "bplist00 torn in the middle";
  std::ofstream(app / "Documents" / "history.plist", std::ios::binary) << torn;

  auto result = run({"--for", "1"});
  EXPECT_EQ(result.status, 3) << result.output;
  for (const auto& folder : folders) {
    const std::string named = "cannot read " + folder.string() + " (";
    EXPECT_NE(result.output.find(named), std::string::npos) << folder << "\n" << result.output;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside")) << folder;
    const std::string notSaved = "cannot save " + folder.string() + ":";
    auto first = result.output.find(notSaved);
    EXPECT_TRUE(first == std::string::npos || result.output.find(notSaved, first + 1) == std::string::npos)
        << "named once: " << folder << "\n"
        << result.output;
  }
  std::vector<std::string> setAside;
  for (const auto& entry : std::filesystem::directory_iterator(app / "Documents")) {
    auto name = entry.path().filename().string();
    if (name.rfind("history.plist.corrupt-", 0) == 0) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(kept, torn);
      setAside.push_back(name);
    }
  }
  EXPECT_EQ(setAside.size(), 1u) << result.output;
  EXPECT_EQ(result.output.find("stopped cleanly"), std::string::npos);
  auto last = result.output.rfind("stopped, but could not save ");
  ASSERT_NE(last, std::string::npos) << result.output;
  EXPECT_EQ(result.output.find('\n', last), result.output.size() - 1) << "the last line:\n"
                                                                      << result.output.substr(last);
  // The download list is saved as the file manager goes, before that line.
  EXPECT_NE(result.output.find((app / "Documents" / ".downloads").string(), last), std::string::npos)
      << result.output.substr(last);
}

namespace {
unsigned modeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The test's umask while a case runs the program under umask 000.
mode_t umaskBeforeRun = 022;

// A valid history of `count` entries, as an earlier version that never cut it could leave one.
void writeLongHistory(const std::filesystem::path& file, int count) {
  platform::Dictionary history;
  for (int i = 0; i < count; ++i) {
    const std::string url = "http://history.example/page/" + std::to_string(i);
    history[url] = platform::Dictionary{{"$class", "WebLocationObject"},
                                        {"url", url},
                                        {"title", "Visited " + std::to_string(i)},
                                        {"frequency", i % 500}};
  }
  platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(platform::Dictionary{{"history", history}}), file);
}
}  // namespace

// Saved files as a person may have shaped them survive a run and its quit by SIGTERM: a very long
// history is cut to its bound once read (kept whole when the quit comes first) and holds up
// neither the start nor the quit, a file made 0600 stays
// 0600 (and what the program makes is the owner's alone), and a saved file that is a link (one
// that leads nowhere yet) stays a link while the file it names takes the save.
TEST_F(ProgramTest, SavedFilesThePersonShapedSurviveARunAndItsQuit) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& app)> prepare;
    std::function<void(const std::filesystem::path& app)> check;
  };
  const Case cases[] = {
      {"a history of 60,000 entries",
       [](const auto& app) { writeLongHistory(app / "Documents" / "history.plist", 60000); },
       [](const auto& app) {
         auto stored = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(app / "Documents" / "history.plist");
         ASSERT_TRUE(stored);
         // Cut once it was read; whole when the quit came first.
         const auto kept = (*stored)["history"].dictionary().size();
         EXPECT_TRUE(kept == 101u || kept == 60000u) << kept;
       }},
      {"files the person made 0600, folders the program makes 0700 whatever the umask",
       [](const auto& app) {
         umaskBeforeRun = ::umask(0);
         platform::writeFileAtomically(app / "Library" / "Preferences" / "defaults.plist",
                                       platform::Value(platform::Dictionary{{"QuilmBoltRemind", 3}}).toPlist());
         std::filesystem::permissions(app / "Library" / "Preferences" / "defaults.plist",
                                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
       },
       [](const auto& app) {
         ::umask(umaskBeforeRun);
         EXPECT_EQ(modeOf(app / "Library" / "Preferences" / "defaults.plist"), 0600u);
         for (const auto& folder : {app, app / "Documents", app / "Library", app / "tmp",
                                    app / "Documents" / "Downloads", app / "Documents" / ".playlists"}) {
           EXPECT_EQ(modeOf(folder), 0700u) << folder;
         }
         // The web engine's profile, when the run got as far as starting it.
         const auto profile = app / "Library" / "Caches" / "WebEngine";
         if (std::filesystem::exists(profile)) {
           EXPECT_EQ(modeOf(profile), 0700u);
         }
         EXPECT_EQ(modeOf(app / "Documents" / "webviews.plist"), 0600u);
         EXPECT_EQ(modeOf(app / "Library" / "Cookies.plist"), 0600u);
       }},
      {"a tabs file that is a link leading nowhere yet",
       [](const auto& app) {
         std::filesystem::create_directories(app / "Documents");
         std::filesystem::create_directories(app.parent_path() / "elsewhere");
         std::filesystem::create_symlink("../../elsewhere/tabs.plist", app / "Documents" / "webviews.plist");
       },
       [](const auto& app) {
         EXPECT_TRUE(std::filesystem::is_symlink(app / "Documents" / "webviews.plist"));
         EXPECT_NE(contentsOf(app.parent_path() / "elsewhere" / "tabs.plist").find("127.0.0.1:9/kept"),
                   std::string::npos);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto app = home.path() / "app";
    std::filesystem::remove_all(app);
    std::filesystem::remove_all(home.path() / "elsewhere");
    c.prepare(app);
    auto program = start({"--for", "600", "vantor://127.0.0.1:9/kept"});
    ASSERT_TRUE(waitFor([&] { return output().find("address opened from outside: ") != std::string::npos; },
                        std::chrono::seconds(60)))
        << output();
    const auto signalled = std::chrono::steady_clock::now();
    auto result = stop(*program);
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("stopped cleanly"), std::string::npos) << result.output;
    // Under a second on a quiet machine, whatever the files hold (the history alone took 12 s to
    // save before); the bound leaves room for a loaded one.
    EXPECT_LT(took, std::chrono::seconds(5) * kSlowdown);
    c.check(app);
  }
}

// An engine that cannot start, or dies at once, is tried a few times with pauses between, never
// in an endless loop; the program goes on and ends when asked, by --for or by SIGTERM.
TEST_F(ProgramTest, ABrokenWebEngineIsTriedAFewTimesAndTheProgramStillEnds) {
  struct Case {
    const char* engine;
    bool bySignal;  // ended by SIGTERM once it has tried the engine, else by --for
  };
  const Case cases[] = {
      {"/nonexistent/engine", false},
      {"/bin/false", false},
      {"/bin/false", true},
  };
  auto countOf = [](const std::string& output, std::initializer_list<const char*> lines) {
    size_t count = 0;
    for (const char* line : lines) {
      for (auto at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) ++count;
    }
    return count;
  };
  // A try is a start, whether or not the engine's end came before the program's own: on a busy
  // machine a --for run can end before the dead engine is noticed.
  auto engineTries = [&](const std::string& output) {
    return countOf(output, {"web engine: cannot start", "web engine: started"});
  };
  auto engineFailures = [&](const std::string& output) {
    return countOf(output, {"web engine: cannot start", "web engine: the engine's process ended"});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.engine) + (c.bySignal ? " SIGTERM" : " --for"));
    const auto started = std::chrono::steady_clock::now();
    ProgramRun result;
    if (c.bySignal) {
      auto program = start({"--for", "600", "http://127.0.0.1:9/"}, {{"TANDOR_WEB_ENGINE", c.engine}});
      ASSERT_TRUE(waitFor([&] { return engineFailures(output()) > 0; }, std::chrono::seconds(60))) << output();
      result = stop(*program);
    } else {
      result = run({"--for", "4", "http://127.0.0.1:9/"}, std::string("TANDOR_WEB_ENGINE=") + c.engine + " ");
    }
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.status, 0) << result.output.substr(0, 3000);
    EXPECT_NE(result.output.find("stopped cleanly"), std::string::npos) << result.output.substr(0, 3000);
    EXPECT_LT(took, std::chrono::seconds(30) * kSlowdown);
    EXPECT_GE(engineTries(result.output), 1u) << result.output.substr(0, 3000);
    EXPECT_LE(engineTries(result.output), 5u) << result.output.substr(0, 3000);
  }
}

// A second program on a home in use hands its addresses to the first one and ends with status 0,
// writing nothing; the first opens them as handed-over addresses. The second comes as soon as the
// first listens, while it still starts up (its web engine among others): the addresses wait for
// the end of its start-up.
TEST_F(ProgramTest, ASecondProgramOnAHomeInUseHandsItsAddressesOver) {
  const auto app = home.path() / "app";
  const auto firstLog = home.path() / "first.txt";
  const auto firstPid = home.path() / "first.pid";
  const std::string first = quoted(TANDOR_PROGRAM) + " --home " + quoted(app.string()) + " --for 600 >" +
                            quoted(firstLog.string()) + " 2>&1 </dev/null & echo $! >" + quoted(firstPid.string());
  ASSERT_EQ(std::system(first.c_str()), 0);
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(app / "tmp" / "tandor.socket"); }, std::chrono::seconds(60)))
      << contentsOf(firstLog);

  auto second = run({"--screenshot", (home.path() / "second.png").string(), "vantor://127.0.0.1:9/handed"});
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_NE(second.output.find("handed over"), std::string::npos) << second.output;
  EXPECT_FALSE(std::filesystem::exists(home.path() / "second.png"));
  EXPECT_TRUE(waitFor(
      [&] {
        return contentsOf(firstLog).find("address handed over by a second program: vantor://127.0.0.1:9/handed") !=
               std::string::npos;
      },
      std::chrono::seconds(30)))
      << contentsOf(firstLog);

  const std::string stop = "kill -TERM $(cat " + quoted(firstPid.string()) + ")";
  ASSERT_EQ(std::system(stop.c_str()), 0);
  EXPECT_TRUE(waitFor([&] { return contentsOf(firstLog).find("stopped cleanly") != std::string::npos; },
                      std::chrono::seconds(60)))
      << contentsOf(firstLog);
}

namespace {
bool requested(const testsupport::TestHttpServer& site, const std::string& path) {
  auto requests = site.requests();
  return std::any_of(requests.begin(), requests.end(), [&](const auto& r) { return r.target == path; });
}

// Whether the saved tabs name the paths in this order.
bool tabsInOrder(const std::filesystem::path& app, const std::vector<std::string>& paths) {
  const auto tabs = contentsOf(app / "Documents" / "webviews.plist");
  std::size_t from = 0;
  for (const auto& path : paths) {
    from = tabs.find(path, from);
    if (from == std::string::npos) return false;
  }
  return true;
}
}  // namespace

// Every address handed over loads in the active tab, as one typed into the address bar would, in
// the order given, and no tab of its own is opened for it: several on one command line end on
// the last (its scheme written in capitals), and of two programs started a tenth of a second
// apart (the second hands its address to the first while it still starts up) the one tab ends on
// one of the two.
TEST_F(ProgramTest, EveryAddressHandedOverLoadsInTheActiveTabInOrder) {
  using testsupport::TestHttpResponse;
  testsupport::TestHttpServer site([](const testsupport::TestHttpRequest& request) {
    return TestHttpResponse{200, {{"Content-Type", "text/html"}}, "<title>" + request.target.substr(1) + "</title>"};
  });
  const auto app = home.path() / "app";
  auto savedTabs = [&] {
    auto stored = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(app / "Documents" / "webviews.plist");
    return stored ? (*stored)["webviews"].array().size() : 0u;
  };
  {
    std::string last = site.url("/three");
    last.replace(0, 4, "HTTP");
    auto program =
        start({"--for", "600", "-QuilmHomePage", site.url("/home"), site.url("/one"), site.url("/two"), last});
    ASSERT_TRUE(waitFor([&] { return requested(site, "/three"); }, std::chrono::seconds(60))) << output();
    auto result = stop(*program);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(savedTabs(), 1u);
    EXPECT_TRUE(tabsInOrder(app, {"/three"})) << contentsOf(app / "Documents" / "webviews.plist");
  }
  std::filesystem::remove_all(app);
  // Whichever of the two takes the home first loads both addresses; the other hands its own over.
  auto first = start({"--for", "600", "-QuilmHomePage", site.url("/home"), site.url("/first")});
  // The gap between the two starts is the case itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  testsupport::ChildProcess second({TANDOR_PROGRAM, "--home", app.string(), "--for", "600", "-QuilmHomePage",
                                    site.url("/home"), site.url("/second")},
                                   {}, home.path() / "second.txt");
  EXPECT_TRUE(
      waitFor([&] { return requested(site, "/first") || requested(site, "/second"); }, std::chrono::seconds(60)))
      << output() << contentsOf(home.path() / "second.txt");
  EXPECT_TRUE(waitFor(
      [&] {
        return contentsOf(home.path() / "second.txt").find("handed over") != std::string::npos ||
               output().find("handed over") != std::string::npos;
      },
      std::chrono::seconds(60)))
      << output() << contentsOf(home.path() / "second.txt");
  for (auto* program : {first.get(), &second}) {
    if (program->running()) program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(60.0 * kSlowdown), 0);
  }
  EXPECT_EQ(savedTabs(), 1u);
  EXPECT_TRUE(tabsInOrder(app, {"/first"}) || tabsInOrder(app, {"/second"}))
      << contentsOf(app / "Documents" / "webviews.plist");
}

// A program started just as the one on its home quits never fails and never loses its address:
// either the first still ran and took it (and keeps it in its saved tabs), or the first had begun
// to quit, which refuses hand-overs at once, and the second waits for the home and opens it itself.
TEST_F(ProgramTest, AProgramStartedWhileTheFirstQuitsTakesTheHomeOrHandsItsAddressOver) {
  const auto app = home.path() / "app";
  const auto secondLog = home.path() / "second.txt";
  const std::string address = "vantor://127.0.0.1:9/second";
  auto first = start({"--for", "600"});
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(app / "tmp" / "tandor.socket"); }, std::chrono::seconds(60)))
      << output();
  ASSERT_TRUE(waitFor(
      [&] {
        return output().find("address opened from outside") != std::string::npos ||
               output().find("started with home") != std::string::npos;
      },
      std::chrono::seconds(60)));
  first->signal(SIGTERM);
  testsupport::ChildProcess second({TANDOR_PROGRAM, "--home", app.string(), "--for", "600", address}, {}, secondLog);
  EXPECT_EQ(first->waitForExit(60.0 * kSlowdown), 0) << output();
  const std::string opened = "address opened from outside: " + address;
  ASSERT_TRUE(waitFor([&] { return !second.running() || contentsOf(secondLog).find(opened) != std::string::npos; },
                      std::chrono::seconds(120)))
      << contentsOf(secondLog);
  if (second.running()) {
    second.signal(SIGTERM);
    EXPECT_EQ(second.waitForExit(60.0 * kSlowdown), 0) << contentsOf(secondLog);
  } else {
    EXPECT_EQ(second.waitForExit(1.0), 0) << contentsOf(secondLog);
    EXPECT_NE(contentsOf(secondLog).find("handed over"), std::string::npos) << contentsOf(secondLog);
  }
  EXPECT_NE(contentsOf(app / "Documents" / "webviews.plist").find("127.0.0.1:9/second"), std::string::npos)
      << output() << contentsOf(secondLog);
}

// A home whose program is quitting (here: this test holds its lock and has marked it as being
// left, as a quitting program does) is waited for: once the lock is let go, the second program
// takes the home and opens its address itself.
TEST_F(ProgramTest, AProgramStartedWhileTheHomeIsBeingLeftWaitsAndTakesIt) {
  const auto app = home.path() / "app";
  const auto lock = app / "tmp" / "tandor.lock";
  std::filesystem::create_directories(app / "tmp");
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::ofstream{app / "tmp" / "tandor.quitting"};
  auto second = start({"--for", "600", "vantor://127.0.0.1:9/waited"});
  // The second program is waiting for the lock: it sleeps with the lock file open.
  const std::string process = "/proc/" + std::to_string(second->pid());
  auto waitsForTheLock = [&] {
    std::error_code ec;
    bool opened = false;
    for (const auto& entry : std::filesystem::directory_iterator(process + "/fd", ec)) {
      opened = opened || std::filesystem::read_symlink(entry.path(), ec) == lock;
    }
    long call = -1;
    std::ifstream(process + "/syscall") >> call;
    return opened && call == SYS_clock_nanosleep;
  };
  ASSERT_TRUE(waitFor([&] { return waitsForTheLock() || !second->running(); }, std::chrono::seconds(60))) << output();
  EXPECT_TRUE(second->running()) << output();
  ::close(fd);
  EXPECT_TRUE(waitFor(
      [&] { return output().find("address opened from outside: vantor://127.0.0.1:9/waited") != std::string::npos; },
      std::chrono::seconds(60)))
      << output();
  EXPECT_FALSE(std::filesystem::exists(app / "tmp" / "tandor.quitting"));
  EXPECT_EQ(stop(*second).status, 0) << output();
}

// SIGHUP (a closed terminal, a logout) and SIGQUIT quit as SIGTERM does, saving what the program
// keeps; a signal during the start-up is answered too, once the program has started.
TEST_F(ProgramTest, HangUpAndQuitSignalsQuitAndSaveAlsoDuringTheStartUp) {
  struct Case {
    int signal;
    const char* sentAfter;
  };
  const Case cases[] = {
      {SIGHUP, "started with home"},               // before the web engine starts
      {SIGQUIT, "address opened from outside: "},  // once the application has launched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    const auto app = home.path() / "app";
    std::filesystem::remove_all(app);
    auto program = start({"--for", "600", "vantor://127.0.0.1:9/kept"});
    ASSERT_TRUE(waitFor([&] { return output().find(c.sentAfter) != std::string::npos; }, std::chrono::seconds(60)))
        << output();
    program->signal(c.signal);
    auto status = program->waitForExit(60.0 * kSlowdown);
    const auto result = output();
    EXPECT_EQ(status, 0) << result;
    EXPECT_NE(result.find("signal " + std::to_string(c.signal) + ", quitting"), std::string::npos) << result;
    EXPECT_NE(result.find("stopped cleanly"), std::string::npos) << result;
    EXPECT_NE(contentsOf(app / "Documents" / "webviews.plist").find("127.0.0.1:9/kept"), std::string::npos) << result;
  }
}

// Whether the process `pid`, already running the program, holds `signal` back or handles it. The
// child on its way from the fork, and a sanitizer's runtime as the program's image starts (to
// start a thread of its own), block every signal for a moment and then put the mask back: a
// blocked mask counts only once the child's image is the program's, and only when it is the
// program's own (a mask that also blocks SIGSEGV is such a passing moment).
bool holdsSignal(pid_t pid, int signal) {
  std::error_code error;
  const auto image = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error || !image.filename().string().starts_with("tandor")) return false;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  auto has = [](unsigned long long mask, int number) { return (mask & (1ull << (number - 1))) != 0; };
  for (std::string line; std::getline(status, line);) {
    const bool blocked = line.starts_with("SigBlk:"), caught = line.starts_with("SigCgt:");
    if (!blocked && !caught) continue;
    const auto mask = std::stoull(line.substr(7), nullptr, 16);
    if (has(mask, signal) && (caught || !has(mask, SIGSEGV))) return true;
  }
  return false;
}

// A quit signal at any moment of the start (while the program's libraries load, while the web
// engine starts, while a long saved history is read) ends the program with "stopped cleanly" as
// its last line; the history file keeps its entries, whole or cut to the store's bound. How soon
// the quit ends is measured in bench/QuitBench.cpp.
TEST_F(ProgramTest, AQuitAtAnyMomentOfTheStartEndsCleanlyAndKeepsALongHistory) {
  const auto app = home.path() / "app";
  const auto historyFile = app / "Documents" / "history.plist";
  auto historyEntries = [&] {
    auto root = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(historyFile);
    return root ? (*root)["history"].dictionary().size() : 0;
  };
  // The long history is written once and copied for each start: built in the test under a
  // sanitizer, sixty thousand entries take minutes.
  const auto longHistory = home.path() / "long-history.plist";
  {
    platform::Dictionary history;
    for (int i = 0; i < 60000; ++i) {
      std::string url = "http://history.example/" + std::to_string(i);
      history[url] = platform::Value(platform::Dictionary{
          {"$class", "WebLocationObject"}, {"url", url}, {"title", "Visited"}, {"frequency", i % 1000}});
    }
    platform::Dictionary root;
    root["history"] = platform::Value(std::move(history));
    ASSERT_TRUE(platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(std::move(root)), longHistory));
  }
  for (int tenths : {1, 10, 30}) {
    SCOPED_TRACE(std::to_string(tenths) + " tenths of a second after the start");
    std::filesystem::remove_all(app);
    std::filesystem::create_directories(app / "Documents");
    std::filesystem::copy_file(longHistory, historyFile);
    auto program = start({"--for", "600"});
    // The start counts from the moment the program holds the quit signals (before that the
    // child is still on its way from the fork); the moment of the quit is what this test is about.
    ASSERT_TRUE(waitFor([&] { return holdsSignal(program->pid(), SIGTERM); }, std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * tenths));
    const auto result = stop(*program);
    EXPECT_EQ(result.status, 0) << result.output;
    std::string last = result.output.substr(result.output.rfind('\n', result.output.size() - 2) + 1);
    EXPECT_EQ(last, "tandor info: stopped cleanly\n") << result.output;
    const auto kept = historyEntries();
    EXPECT_TRUE(kept == 60000 || (kept >= 101 && kept <= 102)) << kept;
  }
}

// A run that changes nothing the program keeps leaves its saved lists as they are: the quit's
// saves of bytes the files already hold write nothing (no file is replaced).
TEST_F(ProgramTest, ARunThatChangesNothingLeavesTheSavedListsAsTheyAre) {
  const auto documents = home.path() / "app" / "Documents";
  auto inodes = [&] {
    std::map<std::string, ino_t> found;
    for (const char* name : {"bookmark.plist", ".downloads", ".remotesources"}) {
      struct stat info {};
      found[name] = ::stat((documents / name).c_str(), &info) == 0 ? info.st_ino : 0;
    }
    return found;
  };
  const auto first = run({"--for", "2"});
  ASSERT_EQ(first.status, 0) << first.output;
  const auto saved = inodes();
  for (const auto& [name, inode] : saved) ASSERT_NE(inode, 0u) << name;
  const auto second = run({"--for", "2"});
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(inodes(), saved);
}

// The media, PDF, window, archive, printing and announcing libraries are loaded at their first
// use, not at the start, where loading them (and the libraries behind them) would hold a quit: a
// program that has launched and opened a page without a window has none of them mapped. That they
// load and work at their first use the session tests and the window tests (a video, a song, a
// PDF, printing) show.
TEST_F(ProgramTest, LibrariesNotNeededAtTheStartAreNotLoadedThen) {
  auto program = start({"--for", "600", "vantor://127.0.0.1:9/page"});
  ASSERT_TRUE(waitFor([&] { return output().find("address opened from outside: ") != std::string::npos; },
                      std::chrono::seconds(60)))
      << output();
  const std::string maps = contentsOf("/proc/" + std::to_string(program->pid()) + "/maps");
  ASSERT_NE(maps.find("libc.so"), std::string::npos) << maps;
  for (const char* library : {"libavcodec.so", "libavformat.so", "libswscale.so", "libswresample.so",
                              "libpoppler-glib.so", "libSDL2", "libarchive.so", "libcups.so", "libavahi-client.so"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
  }
  EXPECT_EQ(stop(*program).status, 0);
}

// A home held by a program that takes no addresses (here: this test holds its lock) is refused in
// one line with status 2, and nothing is written into it.
TEST_F(ProgramTest, AHomeHeldByAProgramThatTakesNoAddressesIsRefused) {
  const auto app = home.path() / "app";
  std::filesystem::create_directories(app / "tmp");
  int fd = ::open((app / "tmp" / "tandor.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  auto result = run({"--for", "1", "vantor://127.0.0.1:9/"});
  ::close(fd);
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("in use by another tandor"), std::string::npos) << result.output;
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  EXPECT_FALSE(std::filesystem::exists(app / "Library")) << result.output;
}

}  // namespace
