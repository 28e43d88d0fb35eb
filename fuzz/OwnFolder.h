#pragma once
// A folder of the fuzz target's own, "fuzz-NAME-PID" in the temporary folder: made at once and
// removed with everything in it when the object goes (a static one: when the program ends), so
// that no run leaves files behind and parallel runs keep apart.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "platform/foundation/Files.h"

namespace fuzzing {

class OwnFolder {
 public:
  explicit OwnFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / ("fuzz-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~OwnFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Empties the folder, then writes `bytes` as its file `name` and answers its path. What one
  // input left behind (files set aside as corrupt, say) cannot slow the next: readers of saved
  // files look through the whole folder of the file they read. The input is written without a
  // flush to disk: it only has to be there for this run.
  std::filesystem::path onlyFile(const std::string& name, std::span<const std::uint8_t> bytes) const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) std::filesystem::remove_all(entry, ec);
    auto file = path_ / name;
    if (!platform::replaceFile(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})) std::abort();
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fuzzing
