#pragma once
// An X server of a bench's own, for benches that open windows or run the program in its window.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"

namespace benchfigures {

// An X server of the bench's own on the first free display number from 140.
class OwnDisplay {
 public:
  OwnDisplay() {
    for (int number = 140; number < 200 && !server_; ++number) {
      std::string n = std::to_string(number);
      if (std::filesystem::exists("/tmp/.X11-unix/X" + n) || std::filesystem::exists("/tmp/.X" + n + "-lock")) continue;
      server_ = std::make_unique<testsupport::ChildProcess>(
          std::vector<std::string>{"/usr/bin/Xvfb", ":" + n, "-screen", "0", "1024x1100x24", "-nolisten", "tcp"},
          std::map<std::string, std::string>{}, home_.path() / "xvfb.log");
      // The server takes connections once its socket is there.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!std::filesystem::exists("/tmp/.X11-unix/X" + n) && server_->running() &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (std::filesystem::exists("/tmp/.X11-unix/X" + n) && server_->running()) {
        name_ = ":" + n;
      } else {
        server_.reset();
      }
    }
  }
  const std::string& name() const { return name_; }

 private:
  testsupport::TempHome home_;
  std::unique_ptr<testsupport::ChildProcess> server_;
  std::string name_;
};

}  // namespace benchfigures
