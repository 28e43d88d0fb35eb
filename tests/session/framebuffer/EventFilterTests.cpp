// The input event filter: what reaches the connection for presses, moves, keys and modifiers,
// the snapping and move coalescing on the manual clock, and the releases made up at the end.
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "session/framebuffer/input/EventFilter.h"
#include "tests/session/framebuffer/RecordingInputTarget.h"

namespace tandor {
namespace {

using platform::Point;
using Log = std::vector<std::string>;

// Each test feeds input calls to the filter, which sends its results to the recording target, and
// then compares the target's log with the expected lines. The filter holds a pointer to the
// target, so it is declared last: members are destroyed in reverse order and the filter goes
// first.
struct EventFilterTest : ::testing::Test {
  EventFilterTest() {
    platform::RunLoop::main();
    filter.setConnection(&target);
  }
  // Empties the log as it returns it, so each expectation covers only what was sent since the
  // previous call.
  std::vector<std::string> take() { return std::exchange(target.log, {}); }

  platform::ManualClock clock;
  RecordingInputTarget target;
  EventFilter filter;
};

TEST_F(EventFilterTest, KeyTypedSendsEachUnitDownAndUpWithLineFeedAsReturn) {
  filter.keyTyped("a\n");
  EXPECT_EQ(take(), (Log{"down 97", "up 97", "down 13", "up 13"}));
  filter.keyTyped("");
  EXPECT_EQ(take(), Log{});
  // Two bytes in UTF-8 but one unit on the wire: 233 is U+00E9.
  filter.keyTyped("é");
  EXPECT_EQ(take(), (Log{"down 233", "up 233"}));
}

TEST_F(EventFilterTest, ShiftAndCapsLockChooseTheCharacterSent) {
  filter.flagsChanged(kModifierShift);
  filter.sendActionKeyPressed('a', true);
  filter.sendActionKeyPressed('a', false);
  filter.flagsChanged(kModifierCapsLock);
  // Under shift 'a' went out as 97, unchanged, beside the modifier message. Under caps lock 'b'
  // goes out as 66, the capital.
  filter.sendActionKeyPressed('b', true);
  filter.sendActionKeyPressed('c', false);  // not down: nothing
  EXPECT_EQ(take(), (Log{"mod-down 131072", "down 97", "up 97", "mod-up 131072", "mod-down 65536", "down 66"}));
}

TEST_F(EventFilterTest, FlagsChangedIgnoresTheLowBitsAndSendsOnlyChanges) {
  // The extra 0x1234 lies within the low 16 bits, so the next call carries the same mask and sends
  // nothing.
  filter.flagsChanged(kModifierShift + 0x1234);
  filter.flagsChanged(kModifierShift);
  // One call can send several messages: shift is released before control and option go down.
  filter.flagsChanged(kModifierControl | kModifierOption);
  filter.flagsChanged(0);
  EXPECT_EQ(take(), (Log{"mod-down 131072", "mod-up 131072", "mod-down 262144", "mod-down 524288", "mod-up 262144",
                         "mod-up 524288"}));
}

TEST_F(EventFilterTest, PressesChangeTheMaskOnceAndSnapToTheLastSentPosition) {
  filter.mouseDown({100, 100});
  filter.mouseDown({100, 100});  // no change of the mask: nothing
  // The offset is 4 on each axis, about 5.7 in a straight line, so the limit of 5 cannot be a
  // straight-line distance.
  filter.mouseUp({104, 104});    // within 5 pixels: sent at the last position
  filter.mouseDown({105, 100});  // 5 pixels away: its own position
  // The left button is still held, so the mask is 1 + 4 = 5.
  filter.rightMouseDown({300, 40});
  EXPECT_EQ(take(), (Log{"mouse 100 100 1", "mouse 100 100 0", "mouse 105 100 1", "mouse 300 40 5"}));
}

TEST_F(EventFilterTest, WheelStepsPressAndReleaseTheirButton) {
  filter.scrollUpwards({10, 10});
  filter.scrollDownwards({10, 10});
  filter.scrollLeft({10, 10});
  filter.scrollRight({10, 10});
  EXPECT_EQ(take(), (Log{"mouse 10 10 8", "mouse 10 10 0", "mouse 10 10 16", "mouse 10 10 0", "mouse 10 10 32",
                         "mouse 10 10 0", "mouse 10 10 64", "mouse 10 10 0"}));
}

TEST_F(EventFilterTest, SmallMovesWaitForANewerOneAndAtMostTenInARow) {
  filter.mouseMoved({3, 0});  // 3 pixels: at once
  EXPECT_EQ(take(), (Log{"mouse 3 0 0"}));
  filter.mouseMoved({4, 0});
  // Together the two advances bracket the wait: nothing after 49 ms, sent by 51 ms.
  clock.advanceSeconds(0.049);
  EXPECT_EQ(take(), Log{});
  clock.advanceSeconds(0.002);
  EXPECT_EQ(take(), (Log{"mouse 4 0 0"}));
  // After an urgent move: ten deferred moves (each restarting the wait), the eleventh at once.
  filter.mouseMoved({20, 0});
  take();
  for (int i = 1; i <= 10; ++i) {
    // The clock stands still here and the moves stay within 2.5 pixels of the last sent position,
    // so neither the wait nor the distance can send them.
    filter.mouseMoved({20 + i * 0.25, 0});
    EXPECT_EQ(take(), Log{}) << i;
  }
  // The log shows 22 for 22.75: the fraction is dropped.
  filter.mouseMoved({22.75, 0});  // still small: sent because ten are waiting
  EXPECT_EQ(take(), (Log{"mouse 22 0 0"}));
}

TEST_F(EventFilterTest, AWaitingMoveGoesBeforeAKeyAndIsDroppedByAPress) {
  filter.mouseMoved({1, 1});
  filter.keyTyped("x");
  EXPECT_EQ(take(), (Log{"mouse 1 1 0", "down 120", "up 120"}));
  filter.mouseMoved({2, 2});
  filter.mouseDown({50, 50});
  // Runs well past the wait, to show that the dropped move does not turn up after the press.
  clock.advanceSeconds(1);
  EXPECT_EQ(take(), (Log{"mouse 50 50 1"}));
}

TEST_F(EventFilterTest, PingWaitsForTheNextFlush) {
  filter.ping();
  EXPECT_EQ(take(), Log{});
  filter.sendAllPendingQueueEntriesNow();
  EXPECT_EQ(take(), (Log{"ping"}));
}

TEST_F(EventFilterTest, SpecialKeysGoAsTheirOwnMessages) {
  filter.tabKeyTyped();
  filter.escKeyTyped();
  filter.delKeyTyped();
  filter.backspaceKeyTyped();
  filter.specialKeyTyped(3);
  EXPECT_EQ(take(), (Log{"tab", "esc", "delete", "backspace", "arrow 3"}));
}

TEST_F(EventFilterTest, TheEndReleasesWhatIsStillDown) {
  filter.mouseDown({100, 100});
  filter.sendActionKeyPressed('a', true);
  filter.flagsChanged(kModifierControl);
  take();
  // The button is released at 0,0, not at the last position. A second call finds nothing held and
  // adds nothing.
  filter.synthesizeRemainingEvents();
  filter.sendAllPendingQueueEntriesNow();
  EXPECT_EQ(take(), (Log{"mouse 0 0 0", "up 97", "mod-up 262144"}));
  filter.synthesizeRemainingEvents();
  filter.sendAllPendingQueueEntriesNow();
  EXPECT_EQ(take(), Log{});
}

}  // namespace
}  // namespace tandor
