#pragma once
// Taps as a person does: at a point of the window, through the desktop window's own way in
// (platform::WindowInput: alerts and popovers on top take the press first, then hit testing down
// to the deepest view, the gesture recognisers of that view and its ancestors, then the
// control's events), exactly as the window's mouse does. A control is found by where it is
// drawn, so one that is hidden, covered by another view, or drawn outside its window fails
// here instead of being called by name.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace testsupport {

// Where `view` is drawn in its window: `at` (in the view's own coordinates; its centre when
// absent) converted to the window's coordinates.
platform::Point drawnPoint(const platform::View& view, std::optional<platform::Point> at = std::nullopt);

// Succeeds when a touch at `at` of `view` (its centre when absent) would reach it: the view is in
// a window, neither it nor an ancestor is hidden or transparent, the point lies inside the window,
// and the window's hit test there lands on the view or on a view inside it.
::testing::AssertionResult reachable(const platform::View& view, std::optional<platform::Point> at = std::nullopt);

// The enabled controls in `root`'s tree that are shown (neither they nor an ancestor up to
// `root` hidden or transparent), and that a person could therefore try to touch.
std::vector<platform::Control*> shownControls(platform::View& root);

// A click (a touch down and up) at `point` of `window`.
void tapAt(platform::Window& window, platform::Point point);

// Taps `view` where it is drawn, after checking that the tap reaches it.
::testing::AssertionResult tapOn(const platform::View& view, std::optional<platform::Point> at = std::nullopt);

// Taps `item` where `bar` (a navigation bar, toolbar or tab bar) draws it.
template <typename Bar, typename Item>
::testing::AssertionResult tapBarItem(const Bar& bar, const Item& item) {
  auto rect = bar.rectOfItem(item);
  if (!rect) return ::testing::AssertionFailure() << "the bar does not show the item \"" << item.title() << "\"";
  return tapOn(bar, platform::Point{rect->midX(), rect->midY()});
}

// The mouse button goes down on `view` where it is drawn and stays; `release` lifts it.
::testing::AssertionResult pressOn(const platform::View& view);
void release(platform::Window& window);

}  // namespace testsupport
