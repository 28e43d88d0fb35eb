// The key toolbar: its items in order with their tags, and what pressing them sends.
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/ui/Button.h"
#include "session/input/KeyToolbar.h"
#include "session/input/SessionKeys.h"
#include "tests/session/input/RecordingInputHost.h"

using namespace tandor;
using testsupport::key;
using Messages = std::vector<peers::ReceivedMessage>;

// Builds the toolbar over a recording host and a clock moved by hand, so a held button can be
// tested without waiting. The layout is checked first, then the esc item and the left button are
// pressed and their messages compared in order.
TEST(KeyToolbarTest, ItemsAndWhatTheySend) {
  platform::ManualClock clock;
  testsupport::RecordingInputHost host;
  SessionKeys keys(host);
  auto toolbar = KeyToolbar::make(768, keys);
  EXPECT_EQ(toolbar->frame(), platform::Rect(0, 0, 768, 44));
  const auto& items = toolbar->items();
  ASSERT_EQ(items.size(), 7u);
  std::vector<int> tags;
  for (const auto& item : items) tags.push_back(item->tag());
  EXPECT_EQ(tags, (std::vector<int>{1, 2, 101, 102, 0, 3, 4}));
  EXPECT_EQ(items[2]->title(), " esc ");
  EXPECT_EQ(items[3]->title(), " tab ");
  EXPECT_TRUE(items[4]->isSpace());

  auto left = std::dynamic_pointer_cast<platform::Button>(items[0]->customView());
  ASSERT_TRUE(left);
  EXPECT_EQ(left->frame().size, (platform::Size{40, 28}));
  ASSERT_TRUE(left->currentImage());
  EXPECT_EQ(left->currentImage()->size(), (platform::Size{24, 24}));

  items[2]->press();
  left->sendActionsForControlEvents(platform::ControlEventTouchDown);
  clock.advanceSeconds(0.85);
  left->sendActionsForControlEvents(platform::ControlEventTouchUpOutside);
  // A button still repeating after its release would add presses in this second. The 0.85 seconds
  // held give two key-downs of 0xFF51 in all and no key-up, while esc sends a down and an up.
  clock.advanceSeconds(1);
  EXPECT_EQ(host.messages(), (Messages{key(true, 0xFF1B), key(false, 0xFF1B), key(true, 0xFF51), key(true, 0xFF51)}));
}
