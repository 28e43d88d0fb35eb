/*
 * Turns a view into a window point, checks that a touch there would land on that view, and only
 * then sends mouse input. tapOn and pressOn both go through reachable first and return its result,
 * so a failed check sends nothing and its message says why. A press held by pressOn lives in one
 * process-wide slot until release lifts it, so one press can be held at a time.
 */
#include "tests/support/TapAt.h"

#include <memory>
#include <string>
#include <typeinfo>

#include "platform/ui/WindowInput.h"

namespace testsupport {

namespace {

// The mouse of a press that stays down until `release`.
std::unique_ptr<platform::WindowInput>& heldMouse() {
  // Lives between the pressOn and release calls; null means that no press is held.
  static std::unique_ptr<platform::WindowInput> mouse;
  return mouse;
}

std::string describe(const platform::View& view) {
  auto f = view.frame();
  return std::string(typeid(view).name()) + " at (" + std::to_string(f.minX()) + ", " + std::to_string(f.minY()) +
         ", " + std::to_string(f.width()) + " x " + std::to_string(f.height()) + ")";
}

}  // namespace

platform::Point drawnPoint(const platform::View& view, std::optional<platform::Point> at) {
  auto bounds = view.bounds();
  // Without a point, bounds of 100 x 40 from the origin give (50, 20).
  platform::Point local = at.value_or(platform::Point{bounds.midX(), bounds.midY()});
  return view.convertPointToView(local, nullptr);
}

::testing::AssertionResult reachable(const platform::View& view, std::optional<platform::Point> at) {
  platform::Window* window = view.window();
  if (!window) return ::testing::AssertionFailure() << describe(view) << " is in no window";
  // A person sees the window drawn, and so laid out, before touching it.
  window->layoutIfNeeded();
  // Starts at the view itself, so the message can name the view itself or the ancestor that hides
  // it. Each alpha is tested alone, not multiplied along the chain.
  for (const platform::View* v = &view; v; v = v->superview()) {
    if (v->isHidden())
      return ::testing::AssertionFailure() << describe(view) << " is hidden (by " << describe(*v) << ")";
    if (v->alpha() < 0.01) return ::testing::AssertionFailure() << describe(view) << " is transparent";
  }
  platform::Point point = drawnPoint(view, at);
  if (!window->bounds().contains(point)) {
    return ::testing::AssertionFailure() << describe(view) << " is drawn outside its window, at " << point.x << ", "
                                         << point.y;
  }
  platform::View* hit = window->hitTest(point);
  if (!hit) return ::testing::AssertionFailure() << "nothing takes a touch at the centre of " << describe(view);
  // A hit inside the view counts too, such as a label that fills a button.
  if (hit != &view && !hit->isDescendantOfView(&view)) {
    return ::testing::AssertionFailure() << describe(view) << " is covered by " << describe(*hit);
  }
  return ::testing::AssertionSuccess();
}

std::vector<platform::Control*> shownControls(platform::View& root) {
  std::vector<platform::Control*> found;
  // Returning here also skips the whole subtree, as a hidden parent hides its children.
  if (root.isHidden() || root.alpha() < 0.01) return found;
  // A disabled control is left out, but its subviews are still searched.
  if (auto* control = dynamic_cast<platform::Control*>(&root); control && control->isEnabled())
    found.push_back(control);
  for (const auto& child : root.subviews()) {
    auto inner = shownControls(*child);
    found.insert(found.end(), inner.begin(), inner.end());
  }
  return found;
}

void tapAt(platform::Window& window, platform::Point point) { platform::WindowInput(&window).click(point); }

::testing::AssertionResult tapOn(const platform::View& view, std::optional<platform::Point> at) {
  auto result = reachable(view, at);
  // The window can be dereferenced here: reachable fails for a view without one.
  if (result) tapAt(*view.window(), drawnPoint(view, at));
  return result;
}

::testing::AssertionResult pressOn(const platform::View& view) {
  auto result = reachable(view);
  if (result) {
    heldMouse() = std::make_unique<platform::WindowInput>(view.window());
    heldMouse()->press(drawnPoint(view));
  }
  return result;
}

void release(platform::Window&) {
  auto& mouse = heldMouse();
  // Nothing is held when pressOn failed or was not called, and the call then does nothing.
  if (!mouse) return;
  // Where the finger went down: a held press lifts without moving.
  mouse->release(mouse->pressPoint());
  mouse.reset();
}

}  // namespace testsupport
