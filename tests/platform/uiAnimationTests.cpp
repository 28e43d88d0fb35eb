// Animation and transition completions on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {
namespace {

// Checks when completions run, using a manual clock so that time passes only when a test advances
// it. Animated values take effect inside the call, while the completion waits for the clock to
// reach the duration. The clock is created first in each test, before anything that is timed by
// it.
TEST(AnimationTest, ValuesApplyAtOnceAndCompletionsRunInTimeOrder) {
  ManualClock clock;
  auto view = std::make_shared<View>(Rect(0, 0, 10, 10));
  std::vector<std::string> done;
  View::animate(
      0.5, [&] { view->setAlpha(0.0); }, [&](bool finished) { done.push_back(finished ? "slow" : "?"); });
  View::animate(
      0.2, [&] { view->setFrame(Rect(5, 5, 10, 10)); }, [&](bool) { done.push_back("quick"); });
  View::animate(
      0.0, [] {}, [&](bool) { done.push_back("instant"); });
  EXPECT_EQ(view->alpha(), 0.0);
  EXPECT_EQ(view->frame(), Rect(5, 5, 10, 10));
  EXPECT_TRUE(done.empty());  // never inside the call

  clock.advanceSeconds(0.1);
  EXPECT_EQ(done, std::vector<std::string>{"instant"});
  // Two steps of 0.1 make 0.2, so a completion is due as soon as its duration is reached, not only
  // once it is passed.
  clock.advanceSeconds(0.1);
  EXPECT_EQ(done, (std::vector<std::string>{"instant", "quick"}));
  clock.advanceSeconds(1);
  EXPECT_EQ(done, (std::vector<std::string>{"instant", "quick", "slow"}));
}

TEST(AnimationTest, AnimatedTransitionsCompleteAfterTheirDuration) {
  ManualClock clock;
  auto presenter = std::make_shared<ViewController>();
  std::vector<std::string> done;
  presenter->presentViewController(std::make_shared<ViewController>(), true, [&] { done.push_back("presented"); });
  EXPECT_TRUE(done.empty());
  clock.advanceSeconds(ViewController::kTransitionDuration);
  EXPECT_EQ(done, std::vector<std::string>{"presented"});
  // Without animation the completion runs inside the call, with no clock step, unlike
  // View::animate with a duration of zero.
  presenter->dismissViewController(false, [&] { done.push_back("dismissed"); });
  EXPECT_EQ(done, (std::vector<std::string>{"presented", "dismissed"}));
}

}  // namespace
}  // namespace platform
