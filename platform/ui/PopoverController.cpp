/*
 * Puts a popover's panel on the window and takes it off again. Both public present calls store an
 * anchor and go on to present(), which works out the frame, hosts the content's view in a new
 * container and records the popover in a list of weak pointers that all popovers share. dismiss()
 * undoes this, and userTapOutside() wraps it in the delegate's question and notice. A popover must
 * be owned by a shared_ptr when it is dismissed, since dismiss() calls shared_from_this().
 */
#include "platform/ui/PopoverController.h"

#include <algorithm>
#include <optional>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {
constexpr double kMargin = 8;
constexpr double kBarsHeight = 64;  // the status bar and a navigation bar

std::vector<std::weak_ptr<PopoverController>>& shown() {
  static std::vector<std::weak_ptr<PopoverController>> list;
  return list;
}

// Also drops entries whose popover is gone. Called from the destructor, the popover's own entry no
// longer locks and goes by that test.
void forget(const PopoverController* popover) {
  auto& list = shown();
  std::erase_if(list, [popover](const auto& p) {
    auto kept = p.lock();
    return !kept || kept.get() == popover;
  });
}

// Where a popover of `size` goes in `area`: below the anchor when it fits there and the arrow
// may point up, else above, else beside; always kept inside the area.
Rect popoverFrame(std::optional<Rect> anchor, Size size, Rect area, unsigned arrows) {
  double x, y;
  if (!anchor) {  // from a bar item that no bar shows: under the bars, at the right
    x = area.maxX() - kMargin - size.width;
    y = area.minY() + kBarsHeight;
  } else {
    x = anchor->midX() - size.width / 2;
    // In an area from y 0 to 480, an anchor ending at 140 and a height of 300 give 440, within the
    // limit of 472, so it fits below.
    bool below = anchor->maxY() + size.height <= area.maxY() - kMargin;
    bool above = anchor->minY() - size.height >= area.minY() + kMargin;
    if ((arrows & PopoverArrowDirectionUp) && below) {
      y = anchor->maxY();
    } else if ((arrows & PopoverArrowDirectionDown) && above) {
      y = anchor->minY() - size.height;
    } else {
      y = anchor->midY() - size.height / 2;
      // Right of the anchor if the width fits there, else left without a check; the clamp below
      // may then push the panel over the anchor.
      x = anchor->maxX() + size.width <= area.maxX() - kMargin ? anchor->maxX() : anchor->minX() - size.width;
    }
  }
  // The inner max keeps the upper bound from dropping under the lower one, which std::clamp does
  // not allow. A popover too large for the area starts at the margin and runs past the far edge.
  x = std::clamp(x, area.minX() + kMargin, std::max(area.minX() + kMargin, area.maxX() - kMargin - size.width));
  y = std::clamp(y, area.minY() + kMargin, std::max(area.minY() + kMargin, area.maxY() - kMargin - size.height));
  return Rect(x, y, size.width, size.height);
}
}  // namespace

PopoverController::PopoverController(std::shared_ptr<ViewController> content)
    : content_(std::move(content)), size_(content_ ? content_->contentSizeForViewInPopover() : Size{320, 1100}) {}

PopoverController::~PopoverController() {
  forget(this);
  if (container_) container_->removeFromSuperview();
}

std::vector<std::shared_ptr<PopoverController>> PopoverController::visiblePopovers() {
  std::vector<std::shared_ptr<PopoverController>> visible;
  for (const auto& p : shown()) {
    if (auto popover = p.lock(); popover && popover->visible_) visible.push_back(popover);
  }
  return visible;
}

void PopoverController::presentFromRectInView(Rect rect, View* view, unsigned arrowDirections, bool) {
  anchorRect_ = rect;
  anchorView_ = view;
  present(arrowDirections);
}

void PopoverController::presentFromBarButtonItem(BarButtonItem& item, unsigned arrowDirections, bool) {
  auto place = item.place();
  anchorRect_ = place ? place->rect : Rect{};
  anchorView_ = place ? place->bar : nullptr;
  present(arrowDirections);
}

void PopoverController::present(unsigned arrowDirections) {
  arrows_ = arrowDirections;
  // Presenting again while visible updates the stored anchor and arrows but leaves the panel where
  // it is.
  if (visible_ || !content_) return;
  visible_ = true;
  Window* window = anchorView_ ? anchorView_->window() : Application::shared().keyWindow();
  std::optional<Rect> anchor;
  if (anchorView_) anchor = anchorView_->convertRectToView(anchorRect_, window);
  Rect area = window ? window->bounds() : Rect(Point{}, size_);
  container_ = std::make_shared<View>(popoverFrame(anchor, size_, area, arrowDirections));
  container_->setBackgroundColor(Color::white());
  content_->beginAppearanceTransition(true);
  auto content = content_->view();
  content->setFrame(Rect(Point{}, size_));
  container_->addSubview(content);
  if (window) window->addSubview(container_);
  forget(this);
  if (auto self = weak_from_this(); !self.expired()) shown().push_back(self);
  content_->endAppearanceTransition();
}

void PopoverController::dismiss(bool) {
  if (!visible_) return;
  auto keep = shared_from_this();  // the owner may drop the popover while it goes
  // Cleared before the content is told, so a dismiss() made from within the calls below returns at
  // once.
  visible_ = false;
  forget(this);
  content_->beginAppearanceTransition(false);
  if (content_->isViewLoaded()) content_->view()->removeFromSuperview();
  if (container_) container_->removeFromSuperview();
  container_.reset();
  content_->endAppearanceTransition();
}

void PopoverController::userTapOutside() {
  if (!visible_) return;
  if (delegate_ && !delegate_->popoverControllerShouldDismissPopover(*this)) return;
  // The guard inside dismiss() ends with that call, and the delegate is still handed this object
  // afterwards.
  auto keep = shared_from_this();
  dismiss(true);
  if (delegate_) delegate_->popoverControllerDidDismissPopover(*this);
}

}  // namespace platform
