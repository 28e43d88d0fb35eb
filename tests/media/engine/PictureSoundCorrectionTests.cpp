#include "media/engine/PictureSoundCorrection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tandor {
namespace {

// Pictures shown at wall time w show the picture of time w - referenceStart; the sound played
// at w is `soundOffset` later in the file's time. One buffer of 0.1 s plays between corrections.
// Answers the reference start's moves until the pictures are within the threshold.
std::vector<double> correctionsFor(double soundOffset) {
  std::vector<double> moves;
  double reference = 100;
  for (double wall = 100; wall < 105; wall += 0.1) {
    const double next = correctedReferenceStart(reference, wall - reference, wall - 100 + soundOffset);
    if (next != reference) moves.push_back(next - reference);
    reference = next;
  }
  return moves;
}

TEST(PictureSoundCorrection, PicturesMoveTowardsTheSoundInSmallSteps) {
  struct Case {
    double soundOffset;
    std::vector<double> moves;
  } cases[] = {
      {-0.23, {0.05, 0.05, 0.05}},    // pictures 0.23 s ahead are slowed by 0.05 s until within 0.1 s
      {0.23, {-0.05, -0.05, -0.05}},  // pictures behind are hurried the same way
      {-0.08, {}},                    // within 0.1 s nothing moves
      {0.08, {}},
      {-0.32, {0.05, 0.05, 0.05, 0.05, 0.05}},
  };
  for (const auto& c : cases) {
    auto moves = correctionsFor(c.soundOffset);
    ASSERT_EQ(moves.size(), c.moves.size()) << c.soundOffset;
    for (std::size_t i = 0; i < moves.size(); ++i) EXPECT_NEAR(moves[i], c.moves[i], 1e-9) << c.soundOffset;
  }
}

TEST(PictureSoundCorrection, ABreakOfTheSoundMovesThePicturesAtOnceAndLateReportsPutThemBack) {
  // Buffers of 0.1 s, each reported `late` seconds after the sound's timeline so far would have
  // it heard. Each buffer gives the pictures a new anchor ('B', the value in `anchors`) or
  // leaves it ('.').
  struct Case {
    const char* name;
    std::vector<double> late;
    std::string seen;
    std::vector<double> anchors;
  } cases[] = {
      {"steady, with the jitter of a busy thread", {0, 0.01, 0.03, 0, 0.02, 0.035}, "......", {}},
      {"slow drift", {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, ".......", {}},
      {"a stall of 0.3 s, taken from its first buffer", {0, 0, 0.3, 0.3, 0.3, 0.3}, "..B...", {0.3}},
      {"an earlier report of the stall refines it", {0, 0.32, 0.3, 0.31}, ".BB.", {0.32, 0.3}},
      {"one late report, then on time again", {0, 0, 0.12, 0, 0}, "..BB.", {0.12, 0}},
      {"two late reports in a row, then on time again", {0, 0.05, 0.05, 0, 0, 0}, ".B.B..", {0.05, 0}},
      {"a late report caught up in two buffers", {0, 0.25, 0.15, 0, 0}, ".BBB.", {0.25, 0.15, 0}},
      {"the sound skips ahead", {0, 0, -0.2, -0.2, -0.2}, "..B..", {-0.2}},
      {"two stalls in a row", {0, 0.3, 0.3, 0.3, 0.6, 0.6, 0.6}, ".B..B..", {0.3, 0.6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SoundBreakWatch watch;
    constexpr double kStart = 1000;
    watch.restart(kStart, 0);
    std::string seen;
    std::vector<double> anchors;
    for (std::size_t i = 0; i < c.late.size(); ++i) {
      const double played = 0.1 * static_cast<double>(i + 1);
      if (const auto anchor = watch.heard(kStart + played + c.late[i], played)) {
        seen += 'B';
        anchors.push_back(*anchor - kStart);
      } else {
        seen += '.';
      }
    }
    EXPECT_EQ(seen, c.seen);
    ASSERT_EQ(anchors.size(), c.anchors.size());
    for (std::size_t i = 0; i < anchors.size(); ++i) EXPECT_NEAR(anchors[i], c.anchors[i], 1e-9);
  }
}

TEST(PictureSoundCorrection, NoDriftStepIsTakenWhileAMoveSettles) {
  // A late report followed by reports in line with it: until three have settled the move, the
  // reports are no measure of drift; after a return to the old timeline they are again.
  SoundBreakWatch watch;
  watch.restart(1000, 0);
  EXPECT_FALSE(watch.settling());
  ASSERT_TRUE(watch.heard(1000.3, 0.1));
  EXPECT_TRUE(watch.settling());
  EXPECT_FALSE(watch.heard(1000.4, 0.2));
  EXPECT_FALSE(watch.heard(1000.5, 0.3));
  EXPECT_TRUE(watch.settling());
  EXPECT_FALSE(watch.heard(1000.6, 0.4));
  EXPECT_FALSE(watch.settling());

  SoundBreakWatch returning;
  returning.restart(1000, 0);
  ASSERT_TRUE(returning.heard(1000.3, 0.1));
  ASSERT_TRUE(returning.heard(1000.2, 0.2));
  EXPECT_FALSE(returning.settling());
}

}  // namespace
}  // namespace tandor
