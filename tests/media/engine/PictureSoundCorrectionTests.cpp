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
  // it heard. Each buffer gives a new anchor ('B', the value in `anchors`), is out of line with
  // the timeline ('d') or in line ('.').
  struct Case {
    const char* name;
    std::vector<double> late;
    std::string seen;
    std::vector<double> anchors;
  } cases[] = {
      {"steady, with the jitter of a busy thread", {0, 0.01, 0.03, 0, 0.02, 0.035}, "......", {}},
      {"slow drift", {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, ".......", {}},
      {"a stall of 0.3 s, confirmed by the next buffers", {0, 0, 0.3, 0.3, 0.3, 0.3}, "..ddB.", {0.3}},
      {"the earliest of the reports is taken", {0, 0.32, 0.3, 0.31}, ".ddB", {0.3}},
      {"one late report, then on time again", {0, 0, 0.12, 0, 0}, "..d..", {}},
      {"two late reports in a row, then on time again", {0, 0.05, 0.05, 0, 0, 0}, ".dd...", {}},
      {"the sound skips ahead", {0, 0, -0.2, -0.2, -0.2}, "..ddB", {-0.2}},
      {"two stalls in a row", {0, 0.3, 0.3, 0.3, 0.6, 0.6, 0.6}, ".ddBddB", {0.3, 0.6}},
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
        seen += watch.departing() ? 'd' : '.';
      }
    }
    EXPECT_EQ(seen, c.seen);
    ASSERT_EQ(anchors.size(), c.anchors.size());
    for (std::size_t i = 0; i < anchors.size(); ++i) EXPECT_NEAR(anchors[i], c.anchors[i], 1e-9);
  }
}

}  // namespace
}  // namespace tandor
