// A page's sound on the real engine: where the program's sound goes to a device, the page's tone
// reaches that device; otherwise the page plays to no one. The device is a sound server of the
// test's own (a null sink in a temporary folder, no user or system configuration), and what it
// receives is read back from the sink's monitor.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/web/WebViewFixture.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TapAt.h"

namespace webtests {
namespace {

constexpr const char* kServerProgram = "/usr/bin/pulseaudio";
constexpr const char* kRecorderProgram = "/usr/bin/parec";
constexpr const char* kSink = "tandor_test_sink";
constexpr int kSampleRate = 44100;  // what the monitor is read at: mono, 16 bits

// A sound server with one null sink, reachable only through a socket in `folder`.
class SoundServer {
 public:
  explicit SoundServer(const std::filesystem::path& folder)
      : folder_(folder), socket_(folder / "native"), environment_(environmentFor(folder)) {
    std::filesystem::create_directories(folder / "config");
    daemon_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{kServerProgram, "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
                                 "--disallow-exit", "--log-target=stderr",
                                 "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string(),
                                 std::string("--load=module-null-sink sink_name=") + kSink},
        environment_, folder / "server.log");
  }
  ~SoundServer() {
    monitor_.reset();
    daemon_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::string address() const { return "unix:" + socket_.string(); }
  bool ready() {
    return daemon_->running() &&
           std::system(("PULSE_SERVER=" + address() + " pactl info >/dev/null 2>&1").c_str()) == 0;
  }
  // Starts reading what the sink plays into a file.
  void startMonitor() {
    auto env = environment_;
    env["PULSE_SERVER"] = address();
    monitor_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{kRecorderProgram, "-d", std::string(kSink) + ".monitor", "--raw", "--format=s16le",
                                 "--channels=1", "--rate=" + std::to_string(kSampleRate), "--latency-msec=50"},
        env, monitorFile());
  }
  // The samples read so far.
  std::vector<std::int16_t> samples() const {
    std::string bytes = testsupport::readBytes(monitorFile());
    std::vector<std::int16_t> out(bytes.size() / 2);
    // An empty vector's data() may be null, which memcpy may not be given even for no bytes.
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
  }

 private:
  static std::map<std::string, std::string> environmentFor(const std::filesystem::path& folder) {
    return {{"HOME", folder.string()},
            {"XDG_RUNTIME_DIR", folder.string()},
            {"XDG_CONFIG_HOME", (folder / "config").string()},
            {"PULSE_RUNTIME_PATH", folder.string()},
            {"PULSE_STATE_PATH", folder.string()}};
  }
  std::filesystem::path monitorFile() const { return folder_ / "monitor.raw"; }

  std::filesystem::path folder_;
  std::filesystem::path socket_;
  std::map<std::string, std::string> environment_;
  std::unique_ptr<testsupport::ChildProcess> daemon_;
  std::unique_ptr<testsupport::ChildProcess> monitor_;
};

// Whether any of `samples` from `from` on is more than quiet.
bool heard(const std::vector<std::int16_t>& samples, std::size_t from) {
  for (std::size_t i = from; i < samples.size(); ++i) {
    if (std::abs(static_cast<int>(samples[i])) > 1000) return true;
  }
  return false;
}

// A page that plays a steady tone once it is tapped (pages may start sound only after a person
// acted on them); its sound clock tells how long it has played.
const char* kTonePage =
    "<html><body style='margin:0'><div style='width:400px;height:300px' onclick='play()'></div><script>"
    "let context = null;"
    "function play() { if (context) return; context = new AudioContext(); const tone = context.createOscillator();"
    " tone.frequency.value = 440; tone.connect(context.destination); tone.start(); }"
    "</script></body></html>";

class WebViewSoundTest : public WebViewTest, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    // Later tests get the engine as it usually is: muted, and not told of this test's server.
    platform::WebEngine::shared().endProcess();
    platform::WebEngine::shared().setPagesHeard(false);
    unsetenv("PULSE_SERVER");
    WebViewTest::TearDown();
  }
  // How many seconds of the page's sound have been played (-1 before it plays).
  double playedSeconds() {
    std::string played = eval("context && context.state === 'running' ? String(context.currentTime) : '-1'");
    return played.empty() ? -1 : std::atof(played.c_str());
  }
};

TEST_P(WebViewSoundTest, APageIsHeardOnlyWhereTheProgramsSoundGoesToADevice) {
  const bool pagesHeard = GetParam();
  if (access(kServerProgram, X_OK) != 0 || access(kRecorderProgram, X_OK) != 0) {
    GTEST_SKIP() << "no sound server here (scripts/bootstrap installs pulseaudio and pulseaudio-utils)";
  }
  const std::filesystem::path folder = programHome().path() / "sound";
  SoundServer server(folder);
  ASSERT_TRUE(runUntil([&] { return server.ready(); })) << testsupport::readBytes(folder / "server.log");
  // The engine started from here on finds the test's server as it would the desktop's.
  setenv("PULSE_SERVER", server.address().c_str(), 1);
  platform::WebEngine::shared().endProcess();
  platform::WebEngine::shared().setPagesHeard(pagesHeard);

  testsupport::TestHttpServer site(sitePaths({{"/tone", html(kTonePage)}}));
  ASSERT_TRUE(loadAndWait(site.url("/tone")));
  server.startMonitor();
  ASSERT_TRUE(runUntil([&] { return !server.samples().empty(); }));
  std::size_t before = server.samples().size();
  ASSERT_TRUE(testsupport::tapOn(*view));
  ASSERT_TRUE(runUntil([&] { return playedSeconds() >= 0; })) << "the page's sound never started";

  if (pagesHeard) {
    EXPECT_TRUE(runUntil([&] { return heard(server.samples(), before); })) << "the device received only silence";
  } else {
    // A second and a half of the tone played, and the monitor read as long since: all silence.
    ASSERT_TRUE(
        runUntil([&] { return playedSeconds() > 1.5 && server.samples().size() > before + kSampleRate * 3 / 2; }));
    EXPECT_FALSE(heard(server.samples(), before)) << "a muted engine's page reached the device";
  }
}

INSTANTIATE_TEST_SUITE_P(PagesHeardOrNot, WebViewSoundTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ToADevice" : "Muted"; });

}  // namespace
}  // namespace webtests
