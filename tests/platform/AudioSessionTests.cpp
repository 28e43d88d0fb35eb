/*
 * Covers the shared audio session, system sounds and the reader for PCM WAV files. The session and
 * the sink that system sounds play through are shared by the whole process, so tests that change
 * them put them back before they end. Ends of sounds are reported through the main run loop, which
 * a test must run before it can see them. writeBeep makes a real WAV file that serves both as a
 * sound to play and as the sample that the parser test damages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioSink.h"
#include "platform/audio/PcmWave.h"
#include "platform/audio/SystemSound.h"
#include "platform/audio/WavFileSink.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Patience.h"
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
  // One entry: the interruption that ended before the delegate was set is not delivered
  // afterwards.
  EXPECT_EQ(delegate.ends, std::vector<std::uint32_t>{1});
  // The delegate is a local object, so the session must let go of it before the test returns.
  session.setDelegate(nullptr);
  session.setActive(false);
}

TEST(SystemSound, PlayingRecordsTheFileAndReportsTheEndOnTheMainRunLoop) {
  testsupport::TempHome home;
  auto file = home.path() / "beep-8.wav";
  // The temporary stream closes at the end of the statement, so the four bytes are on disk before
  // create looks for the file. They are no complete WAV, yet the sound gets an id and its end is
  // reported.
  std::ofstream(file) << "RIFF";
  EXPECT_EQ(SystemSound::create(home.path() / "missing.wav"), 0u);
  SystemSoundId id = SystemSound::create(file);
  ASSERT_NE(id, 0u);
  // The list of played files outlasts a single test, so the count is compared with its earlier
  // value.
  auto before = SystemSound::played().size();
  bool finished = false;
  SystemSound::play(id, [&] { finished = true; });
  EXPECT_FALSE(finished) << "reported later, from the run loop";
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished; }, testsupport::kPatience));
  SystemSound::dispose(id);
  SystemSound::play(id, [&] { finished = false; });  // disposed: nothing plays
  // Gives a wrongly queued report the chance to run and set finished back to false.
  RunLoop::main().poll();
  EXPECT_TRUE(finished);
  auto played = SystemSound::played();
  ASSERT_EQ(played.size(), before + 1);
  EXPECT_EQ(played.back(), file);
}

// A quarter second of a tone at 22050 Hz, mono, written by the WAV sink: a valid 16-bit PCM file.
std::filesystem::path writeBeep(const std::filesystem::path& file) {
  std::string error;
  auto sink = WavFileSink::create(file, error);
  auto output = sink->openOutput({22050, 1});
  std::vector<std::int16_t> tone(22050 / 4);
  // A square wave with a period of 50 samples: 22050 / 50 = 441 Hz.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(i % 50 < 25 ? 8000 : -8000);
  output->play(tone);
  return file;
}

TEST(SystemSound, PlaysItsSoundThroughTheSharedSinkBeforeReportingTheEnd) {
  testsupport::TempHome home;
  auto beep = writeBeep(home.path() / "beep.wav");
  std::string error;
  auto recorder = WavFileSink::create(home.path() / "heard.wav", error);
  auto previous = AudioSink::shared();
  AudioSink::setShared(recorder);
  SystemSoundId id = SystemSound::create(beep);
  bool finished = false;
  SystemSound::play(id, [&] { finished = true; });
  // Not a fatal assertion, so that the previous sink is put back below even when the wait fails.
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return finished; }, testsupport::kPatience));
  AudioSink::setShared(previous);
  SystemSound::dispose(id);
  auto heard = audiotest::readWav(home.path() / "heard.wav");
  ASSERT_TRUE(heard);
  // The beep has 22050 / 4 = 5512 samples, just under 0.25 s, which leaves a small margin.
  EXPECT_GE(heard->seconds(), 0.24) << "the whole beep was played before its end was reported";
  EXPECT_TRUE(std::any_of(heard->samples.begin(), heard->samples.end(), [](std::int16_t s) { return s > 4000; }));
}

TEST(PcmWave, ReadsOnlyWholeSixteenBitPcmAndRefusesBrokenChunks) {
  testsupport::TempHome home;
  auto good = platform::readFile(writeBeep(home.path() / "beep.wav"));
  ASSERT_TRUE(good);
  auto wave = parsePcmWave(*good);
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->format.sampleRate, 22050);
  EXPECT_EQ(wave->format.channelsPerFrame, 1u);
  // The samples are counted in bytes: 5512 * 2 = 11024.
  EXPECT_EQ(wave->samples.size(), 22050u / 4 * 2);

  // Returns a copy of the good file with a single byte changed, so each case breaks one thing.
  auto with = [&](std::size_t at, std::uint8_t value) {
    auto bytes = *good;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* what;
    Data bytes;
  } cases[] = {
      {"empty", {}},
      {"cut in its header", Data(good->begin(), good->begin() + 20)},
      {"8-bit samples", with(34, 8)},
      {"not PCM", with(20, 3)},
      {"no channels", with(22, 0)},
      {"a chunk longer than the file", with(43, 0x7f)},
  };
  for (const auto& c : cases) EXPECT_FALSE(parsePcmWave(c.bytes)) << c.what;
}
