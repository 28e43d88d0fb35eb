// The inactivity reminder as the user sees it: above the picture, the pointer and the keyboard
// view, and still shown when it comes back while the previous one fades out.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/Clock.h"
#include "tests/session/SessionViewFixture.h"

using namespace tandor;
using namespace sessiontest;

namespace {

long indexOf(const platform::View& parent, const platform::View* child) {
  const auto& subviews = parent.subviews();
  auto found = std::find_if(subviews.begin(), subviews.end(), [&](const auto& view) { return view.get() == child; });
  return found == subviews.end() ? -1 : static_cast<long>(found - subviews.begin());
}

}  // namespace

TEST_F(SessionViewTest, TheReminderLiesAboveThePointerAndTheKeyboardView) {
  makeView();
  const long reminder = indexOf(*view, view->reminderView().get());
  ASSERT_GE(reminder, 0);
  // The stream view is inserted below the pointer view, so the reminder covers it too.
  EXPECT_GT(reminder, indexOf(*view, view->mouseView()));
  EXPECT_GT(reminder, indexOf(*view, &view->qmKeyboard()));
}

TEST_F(SessionViewTest, AReminderShownAgainDuringTheFadeStaysVisible) {
  platform::ManualClock clock;
  makeView();
  view->startReminder();
  clock.advanceSeconds(1.0);
  view->resetInterationTimer();  // a touch: the reminder fades out over 1 s
  clock.advanceSeconds(0.5);
  view->startReminder();  // the server asks again before the fade has ended
  clock.advanceSeconds(2.0);
  EXPECT_FALSE(view->reminderView()->isHidden());
  EXPECT_DOUBLE_EQ(view->reminderView()->alpha(), 0.7);

  view->resetInterationTimer();
  clock.advanceSeconds(1.0);
  EXPECT_TRUE(view->reminderView()->isHidden());
}
