// A multi-part download of 2000 small segments (4 KiB each) from a loopback server by the download
// manager, against the curl program fetching the same addresses from a config file ("curl -K",
// one kept connection, each segment to a file of its own): "vs_curl" is curl's time over ours
// (goal: at least 0.5). Rounds alternate between the two sides; medians are reported.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "files/downloads/DownloadManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using namespace tandor;

constexpr int kSegments = 2000;
constexpr std::size_t kSegmentSize = 4096;
constexpr int kRounds = 7;

// A home folder, the server of the segments, their addresses and curl's config for them.
struct Fixtures {
  fs::path folder;
  testsupport::TestHttpServer server{[](const testsupport::TestHttpRequest& request) {
    return testsupport::TestHttpResponse{.body = std::string(kSegmentSize, static_cast<char>(request.target.size()))};
  }};
  std::vector<std::string> segments;
  fs::path curlConfig;
  fs::path curlFolder;

  Fixtures() {
    std::string pattern = (fs::temp_directory_path() / "tandor-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    platform::AppFolders::setHome(folder / "home");
    curlFolder = folder / "curl";
    fs::create_directories(curlFolder);
    curlConfig = folder / "segments.curl";
    std::ofstream config(curlConfig);
    for (int i = 0; i < kSegments; ++i) {
      segments.push_back(server.url("/segment-" + std::to_string(i) + ".ts"));
      config << "url = \"" << segments.back() << "\"\noutput = \"" << (curlFolder / std::to_string(i)).string()
             << "\"\n";
    }
  }
  ~Fixtures() { fs::remove_all(folder); }
};

Fixtures& fixtures() {
  static Fixtures made;
  return made;
}

double timed(const std::function<void()>& work) {
  auto start = benchfigures::Clock::now();
  work();
  return benchfigures::secondsSince(start);
}

void BM_MultiPartDownloadVsCurl(benchmark::State& state) {
  auto& f = fixtures();
  static auto manager = DownloadManager::init();
  fs::path joined = DownloadManager::downloadsFolder() / "segments.ts";
  auto ours = [&] {
    manager->downloadFilesFileName(f.segments, "segments.ts");
    platform::RunLoop::main().runUntil([] { return manager->downloads().empty(); }, std::chrono::minutes(5));
  };
  auto curl = [&] {
    if (std::system(("curl -s -K '" + f.curlConfig.string() + "'").c_str()) != 0) state.SkipWithError("curl failed");
  };
  std::vector<double> ourTimes, curlTimes;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      curlTimes.push_back(timed(curl));
      fs::remove_all(f.curlFolder);
      fs::create_directories(f.curlFolder);
      ourTimes.push_back(timed(ours));
      if (fs::file_size(joined) != kSegments * kSegmentSize) state.SkipWithError("the joined file is not whole");
      fs::remove(joined);
    }
  }
  state.counters["ours_ms"] = benchfigures::median(ourTimes) * 1000;
  state.counters["curl_ms"] = benchfigures::median(curlTimes) * 1000;
  state.counters["vs_curl"] = benchfigures::median(curlTimes) / benchfigures::median(ourTimes);
  state.counters["list_bytes"] = static_cast<double>(fs::file_size(DownloadManager::listFilePath()));
}
BENCHMARK(BM_MultiPartDownloadVsCurl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
