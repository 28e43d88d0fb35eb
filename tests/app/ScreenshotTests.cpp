// tandor --screenshot: the whole screen of a running loopback session, saved as a PNG, holds
// the picture the session shows where the session view is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageDecoding.h"
#include "tests/support/TempHome.h"

namespace {

// A program started with its output in a file; killed when still running at the end.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    pid_ = fork();
    if (pid_ == 0) {
      int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (running()) kill(pid_, SIGKILL);
    if (!exited_) waitpid(pid_, nullptr, 0);
  }
  bool running() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
};

std::string contents(const std::filesystem::path& path) {
  auto bytes = platform::readFile(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

platform::RGBAImage picture(const std::filesystem::path& path) {
  auto bytes = platform::readFile(path);
  return bytes ? platform::decodeImage(*bytes) : platform::RGBAImage{};
}

struct Share {
  int red, green, blue;  // the colour, to 1/16
  double fraction;       // of the pixels counted
};

// The most frequent colour of the image (to 1/16 per channel), black left out.
Share mostFrequentColour(const platform::RGBAImage& image) {
  std::map<int, int> counts;
  int total = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    int r = image.pixels[i] >> 4, g = image.pixels[i + 1] >> 4, b = image.pixels[i + 2] >> 4;
    ++total;
    if (r + g + b > 0) ++counts[r << 8 | g << 4 | b];
  }
  auto best = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
  if (best == counts.end()) return {};
  return {best->first >> 8, best->first >> 4 & 15, best->first & 15, double(best->second) / total};
}

TEST(ScreenshotTest, AScreenshotOfALoopbackSessionShowsThePeersColouredField) {
  testsupport::TempHome home;
  const auto dir = home.path();
  const std::string address = "127.0.16.1";
  Child peer({TANDOR_PEER_PROGRAM, "--address", address, "--service-port", "18085", "--session-port", "40124",
              "--stream-seconds", "30"},
             dir / "peer.log");
  auto& loop = platform::RunLoop::main();
  ASSERT_TRUE(loop.runUntil([&] { return contents(dir / "peer.log").find("rendering server on") != std::string::npos || !peer.running(); },
                            std::chrono::seconds(60)));
  ASSERT_TRUE(peer.running()) << contents(dir / "peer.log");

  // Long enough for the first pictures to arrive on a busy machine.
  Child program({TANDOR_PROGRAM, "--home", (dir / "home").string(), "--service", address + ":18085", "--for", "6",
                 "--screenshot", (dir / "screen.png").string(), "--snapshot", (dir / "picture.jpg").string(),
                 "-QuilmPortValue", "7", "vantorflash://demo.test/"},
                dir / "tandor.log");
  ASSERT_TRUE(loop.runUntil([&] { return !program.running(); }, std::chrono::seconds(60)));
  ASSERT_EQ(program.status(), 0) << contents(dir / "tandor.log");

  auto screen = picture(dir / "screen.png");
  auto session = picture(dir / "picture.jpg");
  ASSERT_FALSE(screen.isEmpty());
  ASSERT_FALSE(session.isEmpty()) << contents(dir / "tandor.log");
  EXPECT_EQ(screen.width, 1536);  // the tablet's screen in pixels
  EXPECT_EQ(screen.height, 2048);
  // The session's picture (a coloured field, crossed by a bar) covers much of the screen.
  Share field = mostFrequentColour(session), shown = mostFrequentColour(screen);
  EXPECT_GT(field.fraction, 0.5);
  EXPECT_NEAR(shown.red, field.red, 1);
  EXPECT_NEAR(shown.green, field.green, 1);
  EXPECT_NEAR(shown.blue, field.blue, 1);
  EXPECT_GT(shown.fraction, 0.3);
}

}  // namespace
