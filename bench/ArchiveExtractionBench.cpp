// Extraction of the same archives by the file manager's extractors and by the usual command
// line tools, in the same run: a mixed zip of about 200 MB (many small files and one large one)
// against "bsdtar -x" and "unzip", the same files as a stored RAR against "bsdtar -x", and a
// large gzip file against "gzip -d". Rounds alternate between the two sides; each benchmark
// reports the median times and the tool's time over ours ("vs_bsdtar", "vs_unzip", "vs_gzip":
// 1.0 is as fast as the tool, more is faster; the goals are 1.0 for zip and 0.95 for the others).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files/archives/GzipExtraction.h"
#include "files/archives/Unrar.h"
#include "files/archives/ZipExtraction.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/StoredRarWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace tandor;

constexpr int kSmallFiles = 8000;
constexpr std::size_t kSmallFileSize = 2048;
constexpr std::size_t kLargeFileSize = 184u << 20;
constexpr int kRounds = 5;

// Text of pseudo-random words: it compresses about as well as ordinary documents.
std::string words(std::size_t size, unsigned seed) {
  static const char* vocabulary[] = {"archive ", "folder ", "stream ", "tandor ", "picture ", "session ",
                                     "the ",     "of ",     "and ",    "data ",   "42 ",      "x7f3 "};
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size) text += vocabulary[random() % 12];
  text.resize(size);
  return text;
}

// The archives, made once in a folder of their own.
struct Fixtures {
  fs::path folder;
  fs::path zip, rar, gz;

  Fixtures() {
    std::string pattern = (fs::temp_directory_path() / "tandor-bench.XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    std::vector<testsupport::ZipEntry> zipEntries;
    std::vector<testsupport::RarEntry> rarEntries;
    for (int i = 0; i < kSmallFiles; ++i) {
      std::string name = "small/" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".txt";
      std::string data = words(kSmallFileSize, static_cast<unsigned>(i));
      zipEntries.push_back({name, data});
      rarEntries.push_back({name, data});
    }
    std::string large = words(kLargeFileSize, 7);
    zipEntries.push_back({"large.bin", large});
    rarEntries.push_back({"large.bin", large});
    zip = folder / "set.zip";
    rar = folder / "set.rar";
    gz = folder / "large.txt.gz";
    testsupport::writeZip(zip, zipEntries);
    testsupport::writeStoredRar(rar, rarEntries);
    testsupport::writeBytes(gz, testsupport::gzipBytes(words(2 * kLargeFileSize, 11)));
  }
  ~Fixtures() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Fixtures& fixtures() {
  static Fixtures made;
  return made;
}

// An empty output folder for one round.
fs::path freshOutput() {
  fs::path out = fixtures().folder / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  return out;
}

double seconds(const std::function<void(const fs::path&)>& extract) {
  fs::path out = freshOutput();
  auto start = std::chrono::steady_clock::now();
  extract(out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Alternates ours and the reference tool, then reports both medians and the tool's time over ours.
void compare(benchmark::State& state, const char* ratioName, const std::function<bool(const fs::path&)>& ours,
             const std::function<void(const fs::path&)>& reference) {
  std::vector<double> ourTimes, referenceTimes;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      referenceTimes.push_back(seconds(reference));
      ourTimes.push_back(seconds([&](const fs::path& out) {
        if (!ours(out)) state.SkipWithError("extraction failed");
      }));
    }
  }
  state.counters["ours_ms"] = median(ourTimes) * 1000;
  state.counters["reference_ms"] = median(referenceTimes) * 1000;
  state.counters[ratioName] = median(referenceTimes) / median(ourTimes);
}

void BM_ZipVsBsdtar(benchmark::State& state) {
  compare(
      state, "vs_bsdtar", [](const fs::path& out) { return archives::unzipArchive(fixtures().zip, out); },
      [](const fs::path& out) { run("bsdtar -xf '" + fixtures().zip.string() + "' -C '" + out.string() + "'"); });
}
BENCHMARK(BM_ZipVsBsdtar)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ZipVsUnzip(benchmark::State& state) {
  compare(
      state, "vs_unzip", [](const fs::path& out) { return archives::unzipArchive(fixtures().zip, out); },
      [](const fs::path& out) { run("unzip -qo '" + fixtures().zip.string() + "' -d '" + out.string() + "'"); });
}
BENCHMARK(BM_ZipVsUnzip)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_StoredRarVsBsdtar(benchmark::State& state) {
  compare(
      state, "vs_bsdtar",
      [](const fs::path& out) { return Unrar::unRARDestPath(fixtures().rar.string(), out.string()); },
      [](const fs::path& out) { run("bsdtar -xf '" + fixtures().rar.string() + "' -C '" + out.string() + "'"); });
}
BENCHMARK(BM_StoredRarVsBsdtar)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_GzipVsGzipD(benchmark::State& state) {
  compare(
      state, "vs_gzip", [](const fs::path& out) { return archives::gunzipFile(fixtures().gz, out / "large.txt"); },
      [](const fs::path& out) {
        run("gzip -dc '" + fixtures().gz.string() + "' > '" + (out / "large.txt").string() + "'");
      });
}
BENCHMARK(BM_GzipVsGzipD)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
