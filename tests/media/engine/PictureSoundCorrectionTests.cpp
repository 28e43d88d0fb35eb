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

}  // namespace
}  // namespace tandor
