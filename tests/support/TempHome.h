#pragma once
// A fresh application home folder for one test: created in the system's temporary folder,
// installed as the home (user defaults and cookies reload from it), removed afterwards.
#include <filesystem>

namespace testsupport {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
