// Transfers against nginx on loopback, in the same run: 2000 small files over one kept connection
// from the Wi-Fi transfer server and from nginx ("vs_nginx", goal: at least 0.9); a normal GET
// while hostile peers hold connections (goal: within 1 s); a large download by the download manager
// against the curl program fetching the same file ("vs_curl", goal: about 1.0), and twenty at once
// against twenty curl programs ("vs_curl", goal: at least 0.9); a 1 GiB file
// fetched by curl from the Wi-Fi transfer server and from nginx ("vs_nginx", goal: at least 0.9);
// the same large file uploaded to the Wi-Fi transfer server, raw and as a multipart form, against
// nginx storing it from a WebDAV PUT ("vs_nginx_put", goal: at least 0.9), every upload sent by
// the curl program; and the server's memory through a 1 GB upload (it should stay flat). Rounds
// alternate between the two sides; medians are reported, each ratio being the floor's time over
// ours (the download comparison after a warm-up round, over more rounds). Without nginx (Debian's nginx-light) the
// comparisons are skipped with the reason, and the memory figure is still measured.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cloud/wifi/WifiTransferProvider.h"
#include "files/downloads/DownloadManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "tests/support/HostilePeers.h"

namespace {

namespace fs = std::filesystem;
using namespace tandor;

constexpr std::size_t kFileSize = 256u << 20;
constexpr std::uint64_t kLargeGet = 1ull << 30;
constexpr std::uint64_t kLargeUpload = 1ull << 30;
constexpr int kRounds = 3;
// The download comparison and the small files over one connection are short (a few hundred
// milliseconds) and easily disturbed: more rounds give a steady median.
constexpr int kShortRounds = 9;

unsigned short freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

std::string nginxProgram() {
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A home folder, the large file, nginx serving it (with WebDAV PUT under /dav/) and the Wi-Fi
// transfer server, made once.
struct Fixtures {
  fs::path folder;
  fs::path file;
  pid_t nginx = -1;
  unsigned short nginxPort = 0;
  std::string nginxMissing;

  Fixtures() {
    // Stopping the server at exit words its message through the strings table and shows it as an
    // alert: both are made first, so that they are destroyed after the fixtures.
    platform::AlertView::shownAlerts();
    platform::localized("WiFi Transfer Server is stopped.");
    std::string pattern = (fs::temp_directory_path() / "tandor-bench.XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    platform::AppFolders::setHome(folder / "home");
    fs::create_directories(folder / "www" / "dav");
    file = folder / "www" / "large.bin";
    std::string block(1 << 20, '\0');
    std::mt19937 random(5);
    for (auto& c : block) c = static_cast<char>(random());
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0; written < kFileSize; written += block.size()) out.write(block.data(), block.size());
    out.close();
    startNginx();
    WifiTransferProvider::setListeningAddress("127.0.0.1", 0);
    WifiTransferProvider::initWithPath(platform::AppFolders::documents().string())->startServer();
  }

  void startNginx() {
    std::string program = nginxProgram();
    if (program.empty()) {
      nginxMissing = "nginx is not installed (Debian's nginx-light provides it)";
      return;
    }
    nginxPort = freePort();
    std::string f = folder.string();
    std::ofstream config(folder / "nginx.conf");
    config << "daemon off; master_process off; worker_processes 1; pid " << f << "/nginx.pid; error_log " << f
           << "/nginx-error.log;\nevents { worker_connections 64; }\nhttp { access_log off; sendfile on;\n"
           << " client_body_temp_path " << f << "/body; proxy_temp_path " << f << "/proxy; fastcgi_temp_path " << f
           << "/fcgi; uwsgi_temp_path " << f << "/uwsgi; scgi_temp_path " << f << "/scgi;\n"
           << " server { listen 127.0.0.1:" << nginxPort << "; root " << f << "/www;\n"
           << "  location /dav/ { dav_methods PUT; client_max_body_size 0; } } }\n";
    config.close();
    nginx = ::fork();
    if (nginx == 0) {
      ::execl(program.c_str(), program.c_str(), "-q", "-p", f.c_str(), "-c", (f + "/nginx.conf").c_str(), nullptr);
      ::_exit(127);
    }
    // Ready once it answers.
    for (int i = 0; i < 100; ++i) {
      if (std::system(("curl -s -o /dev/null http://127.0.0.1:" + std::to_string(nginxPort) + "/").c_str()) == 0)
        return;
      ::usleep(50000);
    }
    nginxMissing = "nginx did not start (see " + f + "/nginx-error.log)";
  }

  ~Fixtures() {
    WifiTransferProvider::initWithPath("")->stopServer();
    if (nginx > 0) {
      ::kill(nginx, SIGTERM);
      ::waitpid(nginx, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  std::string nginxUrl(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(nginxPort) + path; }
  static std::string wifiUrl(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(WifiTransferProvider::listeningPort()) + path;
  }
};

Fixtures& fixtures() {
  static Fixtures made;
  return made;
}

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// How a comparison runs: rounds counted, rounds run first and not counted (both sides reach a
// steady state: page cache, connections, allocations), and what clears the last round's results
// before each side runs, outside the time measured.
struct Rounds {
  int counted = kRounds;
  int warmUps = 0;
  std::function<void()> reset;
};

// Alternates the reference and ours; reports the medians and ours' speed relative to the reference.
void compare(benchmark::State& state, const char* ratioName, const std::function<void()>& ours,
             const std::function<void()>& reference, std::uint64_t bytes = kFileSize, const Rounds& rounds = {}) {
  if (!fixtures().nginxMissing.empty()) {
    state.SkipWithError(fixtures().nginxMissing.c_str());
    return;
  }
  auto timed = [&](const std::function<void()>& side) {
    if (rounds.reset) rounds.reset();
    double taken = seconds(side);
    platform::RunLoop::main().poll();  // the server's notifications
    platform::AlertView::clearShownAlerts();
    return taken;
  };
  std::vector<double> ourTimes, referenceTimes;
  for (auto _ : state) {
    for (int round = 0; round < rounds.warmUps; ++round) timed(reference), timed(ours);
    for (int round = 0; round < rounds.counted; ++round) {
      referenceTimes.push_back(timed(reference));
      ourTimes.push_back(timed(ours));
    }
  }
  if (rounds.reset) rounds.reset();
  state.counters["ours_ms"] = median(ourTimes) * 1000;
  state.counters["reference_ms"] = median(referenceTimes) * 1000;
  state.counters[ratioName] = median(referenceTimes) / median(ourTimes);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * rounds.counted);
}

// Both sides fetch the same file from nginx into a new file of the same file system, from the
// request until the file is complete in place; the copies are removed between runs, untimed.
void BM_DownloadManagerVsCurl(benchmark::State& state) {
  auto& f = fixtures();
  static auto manager = DownloadManager::init();
  fs::path out = f.folder / "curl-copy.bin";
  fs::path ourCopy = DownloadManager::downloadsFolder() / "large.bin";
  compare(
      state, "vs_curl",
      [&] {
        manager->downloadFileFileName(f.nginxUrl("/large.bin"), "large.bin");
        platform::RunLoop::main().runUntil([] { return manager->downloads().empty(); }, std::chrono::minutes(5));
      },
      [&] { run("curl -s -o '" + out.string() + "' " + f.nginxUrl("/large.bin")); }, kFileSize,
      {.counted = kShortRounds, .warmUps = 1, .reset = [&] {
         fs::remove(out);
         fs::remove(ourCopy);
       }});
}
BENCHMARK(BM_DownloadManagerVsCurl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Twenty downloads at once of a 32 MiB file by the download manager, against twenty curl
// programs at once ("vs_curl", goal: at least 0.9).
void BM_TwentyDownloadsVsCurl(benchmark::State& state) {
  auto& f = fixtures();
  constexpr int kDownloads = 20;
  constexpr std::uintmax_t kSize = 32u << 20;
  static auto manager = DownloadManager::init();
  fs::path medium = f.folder / "www" / "medium.bin";
  fs::copy_file(f.file, medium, fs::copy_options::overwrite_existing);
  fs::resize_file(medium, kSize);
  fs::path curlFolder = f.folder / "curl-copies";
  fs::create_directories(curlFolder);
  std::string curls;
  for (int i = 0; i < kDownloads; ++i) {
    curls += "curl -s -o '" + (curlFolder / std::to_string(i)).string() + "' " + f.nginxUrl("/medium.bin") + " & ";
  }
  curls += "wait";
  compare(
      state, "vs_curl",
      [&] {
        for (int i = 0; i < kDownloads; ++i) {
          manager->downloadFileFileName(f.nginxUrl("/medium.bin"), "medium-" + std::to_string(i) + ".bin");
        }
        platform::RunLoop::main().runUntil([] { return manager->downloads().empty(); }, std::chrono::minutes(5));
      },
      [&] { run(curls); }, kDownloads * kSize,
      {.counted = kRounds, .warmUps = 1, .reset = [&] {
         for (int i = 0; i < kDownloads; ++i) {
           fs::remove(curlFolder / std::to_string(i));
           fs::remove(DownloadManager::downloadsFolder() / ("medium-" + std::to_string(i) + ".bin"));
         }
       }});
  fs::remove_all(curlFolder);
  fs::remove(medium);
}
BENCHMARK(BM_TwentyDownloadsVsCurl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_WifiGetVsNginx(benchmark::State& state) {
  auto& f = fixtures();
  // The file both servers send: one inode, sparse, so that neither waits for the disk; made for
  // this figure only, so that it weighs on no other.
  fs::path served = platform::AppFolders::documents() / "gigabyte.bin";
  std::ofstream(served).close();
  fs::resize_file(served, kLargeGet);
  fs::create_hard_link(served, f.folder / "www" / "gigabyte.bin");
  compare(
      state, "vs_nginx", [&] { run("curl -s -o /dev/null " + Fixtures::wifiUrl("/gigabyte.bin")); },
      [&] { run("curl -s -o /dev/null " + f.nginxUrl("/gigabyte.bin")); }, kLargeGet);
  fs::remove(served);
  fs::remove(f.folder / "www" / "gigabyte.bin");
}
BENCHMARK(BM_WifiGetVsNginx)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 2000 small files fetched one after the other over one kept connection (curl reuses it for
// every address of one run), from both servers ("vs_nginx", goal: at least 0.9). An answer that
// waited on the client's delayed acknowledgement would cost some 40 ms each.
void BM_KeepAliveSmallFilesVsNginx(benchmark::State& state) {
  auto& f = fixtures();
  constexpr int kFiles = 2000;
  fs::path ours = platform::AppFolders::documents() / "small";
  fs::path theirs = f.folder / "www" / "small";
  fs::create_directories(ours);
  fs::create_directories(theirs);
  std::string content(2048, 's');
  std::ofstream ourList(f.folder / "ours.curl"), theirList(f.folder / "theirs.curl");
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "f" + std::to_string(i) + ".txt";
    std::ofstream(ours / name, std::ios::binary) << content;
    fs::create_hard_link(ours / name, theirs / name);
    ourList << "url = \"" << Fixtures::wifiUrl("/small/" + name) << "\"\noutput = \"/dev/null\"\n";
    theirList << "url = \"" << f.nginxUrl("/small/" + name) << "\"\noutput = \"/dev/null\"\n";
  }
  ourList.close();
  theirList.close();
  compare(
      state, "vs_nginx", [&] { run("curl -s -K '" + (f.folder / "ours.curl").string() + "'"); },
      [&] { run("curl -s -K '" + (f.folder / "theirs.curl").string() + "'"); }, kFiles * content.size(),
      {.counted = kShortRounds, .warmUps = 1});
  fs::remove_all(ours);
  fs::remove_all(theirs);
}
BENCHMARK(BM_KeepAliveSmallFilesVsNginx)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A normal client's GET of a small file while hostile peers hold connections (from many
// addresses, past the server's connection cap where they can), against the same GET on an idle
// server (goal: served within 1 s under every attack).
void BM_ServedUnderAttack(benchmark::State& state) {
  fixtures();
  auto page = platform::AppFolders::documents() / "page.txt";
  std::ofstream(page) << "page";
  auto get = [] { return seconds([] { run("curl -s -f -o /dev/null " + Fixtures::wifiUrl("/page.txt")); }); };
  struct Scenario {
    const char* counter;
    testsupport::Attack attack;
    int addresses;
    int perAddress;
  };
  const Scenario scenarios[] = {
      {"idle_flood_ms", testsupport::Attack::IdleFlood, 40, 32},
      {"slow_headers_ms", testsupport::Attack::SlowHeaders, 40, 32},
      {"slow_bodies_ms", testsupport::Attack::SlowBodies, 4, 64},
  };
  for (auto _ : state) {
    state.counters["unloaded_ms"] = get() * 1000;
    for (const auto& s : scenarios) {
      testsupport::HostilePeers peers(WifiTransferProvider::listeningPort(), s.attack, s.addresses, s.perAddress);
      state.counters[s.counter] = get() * 1000;
    }
  }
  fs::remove(page);
  platform::RunLoop::main().poll();
  platform::AlertView::clearShownAlerts();
}
BENCHMARK(BM_ServedUnderAttack)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void uploadComparison(benchmark::State& state, const std::string& ourCommand) {
  auto& f = fixtures();
  compare(
      state, "vs_nginx_put",
      [&] {
        run(ourCommand);
        fs::remove(platform::AppFolders::documents() / "Downloads" / "large.bin");
      },
      [&] {
        run("curl -s -o /dev/null -T '" + f.file.string() + "' " + f.nginxUrl("/dav/large.bin"));
        fs::remove(f.folder / "www" / "dav" / "large.bin");
      });
}

void BM_RawUploadVsNginxPut(benchmark::State& state) {
  fixtures();  // the server listens before its address is taken
  // Streamed from the file as nginx's PUT is. The address must not end in "/" once curl has
  // removed its dot segments: curl would append the file's name, and the server would answer
  // the upload by sending the whole file back. The page posts to its folder, as here, and gets
  // the folder page.
  uploadComparison(state, "curl -s -o /dev/null -X POST -H 'X_filename: large.bin' -T '" + fixtures().file.string() +
                              "' " + Fixtures::wifiUrl("/Downloads"));
}
BENCHMARK(BM_RawUploadVsNginxPut)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_MultipartUploadVsNginxPut(benchmark::State& state) {
  fixtures();
  uploadComparison(state, "curl -s -o /dev/null -F 'file=@" + fixtures().file.string() + "' " + Fixtures::wifiUrl("/"));
}
BENCHMARK(BM_MultipartUploadVsNginxPut)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

long residentKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// A 1 GB body streamed to the server (chunked, from curl's standard input): the process's peak
// resident memory should hardly grow.
void BM_GigabyteUploadMemory(benchmark::State& state) {
  fixtures();
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak count
    long before = residentKilobytes("VmRSS:");
    run("head -c " + std::to_string(kLargeUpload) +
        " /dev/zero | curl -s -o /dev/null -X POST -T - -H 'X_filename: gigabyte.bin' " + Fixtures::wifiUrl("/"));
    long peak = residentKilobytes("VmHWM:");
    state.counters["rss_before_mb"] = before / 1024.0;
    state.counters["rss_growth_mb"] = (peak - before) / 1024.0;
    auto stored = platform::AppFolders::documents() / "Downloads" / "gigabyte.bin";
    std::error_code ec;
    state.counters["stored_mb"] = static_cast<double>(fs::file_size(stored, ec)) / (1 << 20);
    fs::remove(stored, ec);
    platform::RunLoop::main().poll();
  }
}
BENCHMARK(BM_GigabyteUploadMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
