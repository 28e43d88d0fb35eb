// Runs the entry point of the fuzz target named first on the command line once over every file of
// the folders (or files) named after it, so that the ordinary build checks the seed corpora and
// the kept findings without the fuzzing engine. Fails when the target is unknown, a path is
// missing or nothing was run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/ReplayTargets.h"

namespace {

bool runFile(const fuzzing::ReplayTarget& target, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return false;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "running %s (%zu bytes)\n", file.c_str(), bytes.size());
  target.run(bytes.data(), bytes.size());
  return true;
}

const fuzzing::ReplayTarget* findTarget(std::string_view name) {
  const auto& targets = fuzzing::replayTargets();
  auto found = std::find_if(targets.begin(), targets.end(), [&](const auto& target) { return target.name == name; });
  return found == targets.end() ? nullptr : &*found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TARGET [INPUT ...]\n", argv[0]);
    return 1;
  }
  const fuzzing::ReplayTarget* target = findTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "no such fuzz target: %s\n", argv[1]);
    return 1;
  }
  int ran = 0;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path path = argv[i];
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      if (!runFile(*target, path)) return 1;
      ++ran;
      continue;
    }
    if (!std::filesystem::is_directory(path, ec)) {
      std::fprintf(stderr, "no such input: %s\n", path.c_str());
      return 1;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      if (!runFile(*target, file)) return 1;
      ++ran;
    }
  }
  if (ran == 0) {
    std::fprintf(stderr, "no inputs were run\n");
    return 1;
  }
  std::fprintf(stderr, "%d inputs run\n", ran);
  return 0;
}
