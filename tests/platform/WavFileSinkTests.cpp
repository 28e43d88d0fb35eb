// The WAV sink on a disk that fills up: it says so once, stops, and leaves a valid file whose
// header tells exactly the sound written. The full disk is a file-size limit on this process.
#include "platform/audio/WavFileSink.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <vector>

#include "tests/support/AudioFixtures.h"
#include "tests/support/TempHome.h"

using namespace platform;

namespace {

// Limits the size of the files this process writes, for as long as it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace

TEST(WavFileSink, AFullDiskStopsTheRecordingAndLeavesAValidFile) {
  testsupport::TempHome home;
  const auto path = home.path() / "session.wav";
  std::string error;
  auto sink = WavFileSink::create(path, error);
  ASSERT_TRUE(sink) << error;
  auto output = sink->openOutput({.sampleRate = 8000, .channels = 1});
  ASSERT_TRUE(output);

  const std::vector<std::int16_t> piece(2000, 1000);  // 4000 bytes
  testing::internal::CaptureStderr();
  {
    FileSizeLimit limit(44 + 10000);
    for (int i = 0; i < 5; ++i) sink->append(piece);
  }
  sink->append(piece);  // room again, but the recording has stopped
  const std::string log = testing::internal::GetCapturedStderr();

  auto wav = audiotest::readWav(path);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->samples.size(), 2 * piece.size()) << "the two pieces that fitted whole";
  EXPECT_EQ(wav->riffSize, 36u + 2 * 4000u);
  EXPECT_EQ(std::filesystem::file_size(path), 44u + 2 * 4000u);
  const auto first = log.find("WAV file");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("WAV file", first + 1), std::string::npos) << "said once: " << log;
}
