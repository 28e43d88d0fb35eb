#include <gtest/gtest.h>

#include <fstream>

#include "platform/audio/AudioSession.h"
#include "platform/audio/SystemSound.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TempHome.h"

using namespace platform;

TEST(AudioSession, KeepsWhatItIsToldAndPassesTheEndOfAnInterruptionToItsDelegate) {
  struct Delegate : AudioSessionDelegate {
    std::vector<std::uint32_t> ends;
    void endInterruptionWithFlags(std::uint32_t flags) override { ends.push_back(flags); }
  } delegate;
  auto& session = AudioSession::shared();
  session.endInterruption(1);  // no delegate yet: nothing happens
  session.setCategory(AudioSessionCategory::Playback);
  session.setActive(true);
  session.setDelegate(&delegate);
  session.endInterruption(1);
  EXPECT_EQ(session.category(), AudioSessionCategory::Playback);
  EXPECT_TRUE(session.isActive());
  EXPECT_EQ(delegate.ends, std::vector<std::uint32_t>{1});
  session.setDelegate(nullptr);
  session.setActive(false);
}

TEST(SystemSound, PlayingRecordsTheFileAndReportsTheEndOnTheMainRunLoop) {
  testsupport::TempHome home;
  auto file = home.path() / "beep-8.wav";
  std::ofstream(file) << "RIFF";
  EXPECT_EQ(SystemSound::create(home.path() / "missing.wav"), 0u);
  SystemSoundId id = SystemSound::create(file);
  ASSERT_NE(id, 0u);
  auto before = SystemSound::played().size();
  bool finished = false;
  SystemSound::play(id, [&] { finished = true; });
  EXPECT_FALSE(finished) << "reported later, from the run loop";
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished; }));
  SystemSound::dispose(id);
  SystemSound::play(id, [&] { finished = false; });  // disposed: nothing plays
  RunLoop::main().poll();
  EXPECT_TRUE(finished);
  auto played = SystemSound::played();
  ASSERT_EQ(played.size(), before + 1);
  EXPECT_EQ(played.back(), file);
}
