#include "media/engine/PictureSoundCorrection.h"

#include <gtest/gtest.h>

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
      {-0.08, {}},             // within 0.1 s nothing moves
      {0.08, {}},
      {-0.32, {0.05, 0.05, 0.05, 0.05, 0.05}},
  };
  for (const auto& c : cases) {
    auto moves = correctionsFor(c.soundOffset);
    ASSERT_EQ(moves.size(), c.moves.size()) << c.soundOffset;
    for (std::size_t i = 0; i < moves.size(); ++i) EXPECT_NEAR(moves[i], c.moves[i], 1e-9) << c.soundOffset;
  }
}

TEST(PictureSoundCorrection, ABreakOfTheSoundIsToldApartFromDriftAndLateReports) {
  // Buffers of 0.1 s, each reported `late` seconds after the sound's timeline so far would have
  // it heard; the answer is the new anchor each buffer gives (-1 for none).
  struct Case {
    const char* name;
    std::vector<double> late;
    std::vector<double> anchors;
  } cases[] = {
      {"steady, with the jitter of a busy thread", {0, 0.01, 0.03, 0, 0.02, 0.035}, {-1, -1, -1, -1, -1, -1}},
      {"slow drift", {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, {-1, -1, -1, -1, -1, -1, -1}},
      {"a stall of 0.3 s, confirmed by the next buffers", {0, 0, 0.3, 0.3, 0.3, 0.3}, {-1, -1, -1, -1, 0.3, -1}},
      {"the earliest of the reports is taken", {0, 0.32, 0.3, 0.31}, {-1, -1, -1, 0.3}},
      {"one late report, then on time again", {0, 0, 0.2, 0, 0}, {-1, -1, -1, -1, -1}},
      {"two late reports in a row, then on time again", {0, 0.05, 0.05, 0, 0, 0}, {-1, -1, -1, -1, -1, -1}},
      {"the sound skips ahead", {0, 0, -0.2, -0.2, -0.2}, {-1, -1, -1, -1, -0.2}},
      {"two stalls in a row", {0, 0.3, 0.3, 0.3, 0.6, 0.6, 0.6}, {-1, -1, -1, 0.3, -1, -1, 0.6}},
  };
  for (const auto& c : cases) {
    SoundBreakWatch watch;
    constexpr double kStart = 1000;
    watch.restart(kStart, 0);
    for (std::size_t i = 0; i < c.late.size(); ++i) {
      const double played = 0.1 * static_cast<double>(i + 1);
      const auto anchor = watch.heard(kStart + played + c.late[i], played);
      if (c.anchors[i] < -0.5) {
        EXPECT_FALSE(anchor) << c.name << ", buffer " << i;
      } else {
        ASSERT_TRUE(anchor) << c.name << ", buffer " << i;
        EXPECT_NEAR(*anchor, kStart + c.anchors[i], 1e-9) << c.name << ", buffer " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tandor
