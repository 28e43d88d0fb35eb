// The program against rendering servers that flood it or stop reading. Whatever such a server
// sends, the program stays responsive (SIGTERM in the middle of a sustained flood ends it within
// a second), its own peak memory stays bounded, and a server that leaves what the device writes
// unread ends the session instead of filling the memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/net/CookieStore.h"
#include "tests/peers/FloodServer.h"
#include "tests/peers/HostileFloods.h"
#include "tests/peers/ProductWebService.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/Patience.h"
#include "tests/support/SessionPort.h"
#include "tests/support/TempHome.h"

namespace peers {
// Found by the test's name for a case that fails.
void PrintTo(const HostileFlood& flood, std::ostream* out) { *out << flood.name; }
}  // namespace peers

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testsupport::kSlowdown;

// The program's own peak resident memory (its web engine runs in processes of its own); the
// sanitizers multiply it (shadow memory; the address sanitizer's redzones and its quarantine of
// freed blocks).
#ifdef __SANITIZE_THREAD__
constexpr long kPeakBoundKiB = 8 * 400 * 1024;
#elif defined(__SANITIZE_ADDRESS__)
constexpr long kPeakBoundKiB = 4 * 400 * 1024;
#else
constexpr long kPeakBoundKiB = 400 * 1024;
#endif
// A quit the flood holds back (a backlog worked off first, a network wait) takes many seconds or
// never ends; a prompt one takes a fraction of a second alone, and a few seconds with every test
// program at once on two cores. The bound tells the two apart on however busy a machine.
constexpr auto kQuitBound = 10s * kSlowdown;
// The program starts its web engine before the session: slow on a busy machine.
constexpr auto kSessionDeadline = 60s * kSlowdown;
constexpr auto kFloodBeforeSignal = 3s;

using peers::cookieCommands;
using peers::videoPackets;

std::string packet(std::uint8_t channel, const std::string& payload) { return peers::sessionPacket(channel, payload); }

std::string command(const std::string& text) { return peers::sessionCommand(text); }

// The web engine was started after `mark` in the program's output (not at all when the mark is
// missing): the quit began there, and nothing may start the engine again.
bool engineStartedAfter(const std::string& output, const std::string& mark) {
  const auto at = output.find(mark);
  return at != std::string::npos && output.find("web engine: started", at) != std::string::npos;
}

struct Outcome {
  bool exited = false;
  int status = -1;
  // From the signal to the program's last line ("stopped cleanly"), or to its end when it wrote
  // none: what runs after that line is the leak sanitizer's scan of the whole memory as the
  // program exits, which takes many seconds under a sanitizer and is no part of the quit.
  Clock::duration quit{};
  long peakKiB = 0;
  std::string output;
};

// The child's peak memory starts from what its parent holds when it is spawned (the spawn
// shares the parent's memory until the program is loaded, and the peak of that memory counts):
// the parent's own peak, as high as the pictures it encoded for an earlier case, is brought down
// to what it holds now, and what it freed is given back first.
void forgetOwnPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The program as a child process, its output in a file.
class Program {
 public:
  Program(const std::vector<std::string>& args, const std::filesystem::path& log) : log_(log) {
    std::vector<std::string> all{TANDOR_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    forgetOwnPeak();
    spawnedAt_ = Clock::now();
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ <= 0 || done_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  bool running() { return pid_ > 0 && !done_ && !reap(0); }
  // Waits until the program writes that it has started (a busy machine takes seconds to get
  // there from the spawn). False when it never does.
  bool waitForStart() {
    testsupport::waitUntil([&] { return output().find("started with home") != std::string::npos || !running(); },
                           kSessionDeadline);
    return output().find("started with home") != std::string::npos;
  }
  // Where the program's running time (`--for`) begins: it counts from the process's start.
  Clock::time_point spawnedAt() const { return spawnedAt_; }

  // Sends SIGTERM and waits for the end.
  Outcome terminate() {
    const auto signalled = Clock::now();
    ::kill(pid_, SIGTERM);
    return awaitEnd(signalled);
  }

  // Waits for the end (killing the program after a long deadline); the quit counts from `due`.
  Outcome awaitEnd(Clock::time_point due) {
    Outcome outcome;
    const auto deadline = std::max(due, Clock::now()) + 30s * kSlowdown;
    std::optional<Clock::time_point> lastLine;
    while (!reap(0) && Clock::now() < deadline) {
      if (!lastLine && output().find("stopped cleanly") != std::string::npos) lastLine = Clock::now();
      std::this_thread::sleep_for(5ms);
    }
    outcome.quit = lastLine.value_or(Clock::now()) - due;
    outcome.exited = done_ && WIFEXITED(status_);
    outcome.status = outcome.exited ? WEXITSTATUS(status_) : -1;
    outcome.peakKiB = peakKiB_;
    outcome.output = output();
    return outcome;
  }

  std::string output() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  bool reap(int flags) {
    if (done_) return true;
    rusage usage{};
    if (::wait4(pid_, &status_, WNOHANG | flags, &usage) != pid_) return false;
    done_ = true;
    peakKiB_ = usage.ru_maxrss;
    return true;
  }

  std::filesystem::path log_;
  Clock::time_point spawnedAt_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool done_ = false;
  long peakKiB_ = 0;
};

using testsupport::waitUntil;

// The session engine the program runs: the newer one, or the older framebuffer engine.
enum class Engine { Newer, Older };

class HostileServerTest : public testing::Test {
 protected:
  // Runs the program on a session with the rendering server at `address`; answers once the
  // server has the session (false when it never came).
  bool startSession(const std::string& address, const peers::FloodServer& server, Engine engine = Engine::Newer,
                    std::vector<std::string> args = {}) {
    service.setProfileReply(platform::Value(platform::Dictionary{{"h", address}, {"appid", "test"}}).toJSON());
    args.insert(args.end(),
                {"--home", (home.path() / "app").string(), "--service", service.hostAndPort(), "-QuilmPortValue", "7"});
    if (engine == Engine::Older) args.insert(args.end(), {"-QuilmFlashEngineV2", "0"});
    args.push_back("vantorflash://demo.test/");
    program = std::make_unique<Program>(args, home.path() / "output.txt");
    return program->started() && program->waitForStart() &&
           waitUntil([&] { return server.connected() || !program->running(); }, kSessionDeadline) && server.connected();
  }

  // The flood has gone on for a while and still goes on when the signal comes: the device still
  // takes it. Megabytes of it wait for the device, and the server may send more only once much of
  // that has been read, which for tiny packets on a busy machine takes minutes: the device's
  // progress is also seen where the bytes wait for it (it reads them in large pieces) and in its
  // answers to the flood's packets.
  Outcome terminateDuringFlood(const peers::FloodServer& server) {
    std::this_thread::sleep_for(kFloodBeforeSignal);
    const auto sent = server.bytesSent();
    const auto answers = server.answers();
    const auto waiting = server.bytesWaitingForDevice();
    EXPECT_TRUE(waiting.has_value()) << "the session's connection is not listed";
    auto reads = [&] {
      const auto now = server.bytesWaitingForDevice();
      return server.bytesSent() > sent || server.answers() > answers || (waiting && now && *now < *waiting);
    };
    EXPECT_TRUE(waitUntil(reads, kSessionDeadline, 50ms)) << "the flood had stopped";
    EXPECT_FALSE(server.closedByPeer()) << program->output().substr(0, 3000);
    return program->terminate();
  }

  // `signalled`: the program was told to quit by SIGTERM (else its running time ran out).
  static void expectPromptAndBounded(const Outcome& outcome, bool signalled = true) {
    testing::Test::RecordProperty(
        "quit_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(outcome.quit).count()));
    testing::Test::RecordProperty("peak_kib", std::to_string(outcome.peakKiB));
    EXPECT_TRUE(outcome.exited) << outcome.output.substr(0, 3000);
    EXPECT_EQ(outcome.status, 0) << outcome.output.substr(0, 3000);
    // The program's last lines show what the quit waited for.
    EXPECT_LT(outcome.quit, kQuitBound) << std::chrono::duration<double>(outcome.quit).count() << " s, ending:\n"
                                        << outcome.output.substr(outcome.output.size() -
                                                                 std::min<std::size_t>(outcome.output.size(), 2000));
    EXPECT_LT(outcome.peakKiB, kPeakBoundKiB);
    EXPECT_EQ(outcome.output.find("signal 15, quitting") != std::string::npos, signalled);
    EXPECT_NE(outcome.output.find("stopped cleanly"), std::string::npos);
    EXPECT_FALSE(engineStartedAfter(outcome.output, "session ended: User initiated"))
        << "the quit started the web engine again:\n"
        << outcome.output.substr(outcome.output.find("session ended: User initiated"), 3000);
  }

  testsupport::TempHome home;
  peers::ProductWebService service{"127.0.0.1", 0};
  std::unique_ptr<Program> program;
};

class FloodTest : public HostileServerTest, public testing::WithParamInterface<peers::HostileFlood> {};

TEST_P(FloodTest, SigtermInTheMiddleOfASustainedFloodEndsTheProgramPromptlyWithBoundedMemory) {
  const std::string address = GetParam().address;
  peers::FloodServer server(address, 0, GetParam().plan());
  testsupport::useSessionPort(server.port());
  ASSERT_TRUE(startSession(address, server, GetParam().olderEngine ? Engine::Older : Engine::Newer))
      << program->output().substr(0, 3000);
  const Outcome outcome = terminateDuringFlood(server);
  expectPromptAndBounded(outcome);
  EXPECT_NE(outcome.output.find(GetParam().refusalLine), std::string::npos) << outcome.output.substr(0, 3000);
  // However often the server starts drawing, the session's start is told once.
  const auto started = outcome.output.find("session: started");
  EXPECT_EQ(outcome.output.find("session: started", started == std::string::npos ? 0 : started + 1), std::string::npos)
      << outcome.output.substr(0, 3000);
}

INSTANTIATE_TEST_SUITE_P(Floods, FloodTest, testing::ValuesIn(peers::hostileFloods()),
                         [](const testing::TestParamInfo<peers::HostileFlood>& info) { return info.param.name; });

// The end of `--for` in the middle of a sustained video flood ends the program as promptly as
// SIGTERM does, with either engine.
TEST_F(HostileServerTest, TheEndOfItsRunningTimeInTheMiddleOfAFloodEndsTheProgramPromptly) {
  const auto stream = videofixture::encodeSolidColours(videofixture::kDistinctColours, 1280, 720, 25);
  struct Case {
    const char* address;
    Engine engine;
  } cases[] = {{"127.0.11.30", Engine::Newer}, {"127.0.11.31", Engine::Older}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine == Engine::Older ? "older engine" : "newer engine");
    // A machine so busy that the session came late leaves too little flood to judge by: the
    // program runs again, for as long as that session took to come and the flood after it.
    std::chrono::seconds runningTime = 12s * kSlowdown;
    bool judged = false;
    for (int run = 0; run < 3 && !judged; ++run) {
      peers::FloodServer server(c.address, 0, {.unit = videoPackets(stream)});
      testsupport::useSessionPort(server.port());
      ASSERT_TRUE(startSession(c.address, server, c.engine, {"--for", std::to_string(runningTime.count())}))
          << program->output().substr(0, 3000);
      const auto due = program->spawnedAt() + runningTime;
      const auto tookToCome = Clock::now() - program->spawnedAt();
      if (Clock::now() + kFloodBeforeSignal > due) {
        runningTime = std::chrono::ceil<std::chrono::seconds>(2 * tookToCome + kFloodBeforeSignal);
        program->terminate();
        continue;
      }
      judged = true;
      std::this_thread::sleep_until(due - 1s);
      EXPECT_FALSE(server.closedByPeer()) << "the session ended before the running time";
      expectPromptAndBounded(program->awaitEnd(due), false);
    }
    EXPECT_TRUE(judged) << "the session came too late three times over";
  }
}

TEST_F(HostileServerTest, AServerThatStopsReadingEndsTheSessionAsLost) {
  const std::string address = "127.0.11.220";
  // A thousand cookies of 4 KB first: each drawing start then has the device send 4 MB, so a few
  // of them leave more unread than the program keeps, however slowly a busy machine works them.
  std::string opening;
  const std::string value(4000, 'c');
  for (int i = 0; i < 1000; ++i) {
    opening += command("ckhost" + std::to_string(i % 10) + ".test;/;c" + std::to_string(i) + ";" + value +
                       ";false;false;false;0");
  }
  std::string unit;
  for (int i = 0; i < 1000; ++i) unit += packet(1, "");
  peers::FloodServer server(address, 0, {.opening = opening, .unit = unit, .reads = false});
  testsupport::useSessionPort(server.port());
  ASSERT_TRUE(startSession(address, server)) << program->output().substr(0, 3000);
  ASSERT_TRUE(waitUntil([&] { return server.closedByPeer(); }, kSessionDeadline)) << program->output().substr(0, 3000);
  // The program's lines reach the test through a pipe, after the close the server saw.
  EXPECT_TRUE(
      waitUntil([&] { return program->output().find("session ended: Connection to server lost") != std::string::npos; },
                kSessionDeadline))
      << program->output().substr(0, 3000);
  EXPECT_NE(program->output().find("session server leaves"), std::string::npos) << program->output().substr(0, 3000);
  expectPromptAndBounded(program->terminate());
}

TEST_F(HostileServerTest, APlaylistOnTheVideoChannelFetchesNothingAndHoldsNoQuitBack) {
  const std::string address = "127.0.11.221";
  // A target that stays open and silent: a fetch of it would never end by itself.
  peers::FloodServer target("127.0.0.1", 0, {});
  const std::string segment = "http://127.0.0.1:" + std::to_string(target.port()) + "/segment.ts\n";
  const std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n" + segment +
                               "#EXTINF:10.0,\n" + segment + "#EXT-X-ENDLIST\n";
  peers::FloodServer server(address, 0, {.opening = packet(4, playlist)});
  testsupport::useSessionPort(server.port());
  ASSERT_TRUE(startSession(address, server)) << program->output().substr(0, 3000);
  std::this_thread::sleep_for(kFloodBeforeSignal);
  auto outcome = program->terminate();
  expectPromptAndBounded(outcome);
  EXPECT_FALSE(target.connected()) << "the playlist's address was fetched";
}

// A server fills the cookie store, then stays quiet: the quit, by SIGTERM or at the end of
// `--for`, takes what the engine holds and saves the store from memory, starting no engine to
// hand it the store again (see expectPromptAndBounded), and the saved store keeps every cookie
// the device held.
TEST_F(HostileServerTest, AFullCookieStoreHoldsNoQuitBack) {
  const std::string opening = cookieCommands(3500);
  struct Case {
    const char* address;
    Engine engine;
    bool signalled;
  } cases[] = {{"127.0.11.48", Engine::Newer, true},
               {"127.0.11.49", Engine::Older, true},
               {"127.0.11.50", Engine::Newer, false},
               {"127.0.11.51", Engine::Older, false}};
  // The store is full once its file holds the store's limit of cookies.
  auto savedCookies = [file = home.path() / "app" / "Library" / "Cookies.plist"] {
    std::ifstream in(file, std::ios::binary);
    const platform::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto saved = platform::Value::fromPlist(bytes);
    return saved ? saved->array().size() : 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.engine == Engine::Older ? "older engine, " : "newer engine, ") +
                 (c.signalled ? "SIGTERM" : "--for"));
    // A machine so busy that the store filled late leaves no running time to judge the end of
    // `--for` by: the program runs again, for twice as long as the store took to fill and more.
    std::chrono::seconds runningTime = std::chrono::ceil<std::chrono::seconds>(20s * kSlowdown);
    bool judged = false;
    for (int run = 0; run < 3 && !judged; ++run) {
      peers::FloodServer server(c.address, 0, {.opening = opening});
      testsupport::useSessionPort(server.port());
      std::vector<std::string> args;
      if (!c.signalled) args = {"--for", std::to_string(runningTime.count())};
      ASSERT_TRUE(startSession(c.address, server, c.engine, args)) << program->output().substr(0, 3000);
      ASSERT_TRUE(waitUntil([&] { return savedCookies() == platform::kMaxCookies; }, kSessionDeadline))
          << savedCookies();
      if (c.signalled) {
        expectPromptAndBounded(program->terminate());
      } else {
        const auto due = program->spawnedAt() + runningTime;
        if (Clock::now() + 1s > due) {
          runningTime = std::chrono::ceil<std::chrono::seconds>(2 * (Clock::now() - program->spawnedAt()) + 1s);
          program->terminate();
          std::filesystem::remove_all(home.path() / "app");
          continue;
        }
        expectPromptAndBounded(program->awaitEnd(due), false);
      }
      judged = true;
      EXPECT_EQ(savedCookies(), platform::kMaxCookies);
      std::filesystem::remove_all(home.path() / "app");
    }
    EXPECT_TRUE(judged) << "the store filled too late three times over";
  }
}

}  // namespace
