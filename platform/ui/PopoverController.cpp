#include "platform/ui/PopoverController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform {

PopoverController::PopoverController(std::shared_ptr<ViewController> content)
    : content_(std::move(content)), size_(content_ ? content_->contentSizeForViewInPopover() : Size{320, 1100}) {}

PopoverController::~PopoverController() {
  if (container_) container_->removeFromSuperview();
}

void PopoverController::presentFromRectInView(Rect rect, View* view, unsigned arrowDirections, bool) {
  anchorRect_ = rect;
  anchorView_ = view;
  anchorItem_ = nullptr;
  present(arrowDirections);
}

void PopoverController::presentFromBarButtonItem(BarButtonItem& item, unsigned arrowDirections, bool) {
  anchorRect_ = {};
  anchorView_ = nullptr;
  anchorItem_ = &item;
  present(arrowDirections);
}

void PopoverController::present(unsigned arrowDirections) {
  arrows_ = arrowDirections;
  if (visible_ || !content_) return;
  visible_ = true;
  container_ = std::make_shared<View>(Rect(Point{}, size_));
  content_->beginAppearanceTransition(true);
  auto content = content_->view();
  content->setFrame(Rect(Point{}, size_));
  container_->addSubview(content);
  Window* window = anchorView_ ? anchorView_->window() : Application::shared().keyWindow();
  if (window) window->addSubview(container_);
  content_->endAppearanceTransition();
}

void PopoverController::dismiss(bool) {
  if (!visible_) return;
  auto keep = shared_from_this();  // the owner may drop the popover while it goes
  visible_ = false;
  content_->beginAppearanceTransition(false);
  if (content_->isViewLoaded()) content_->view()->removeFromSuperview();
  if (container_) container_->removeFromSuperview();
  container_.reset();
  content_->endAppearanceTransition();
}

void PopoverController::userTapOutside() {
  if (!visible_) return;
  if (delegate_ && !delegate_->popoverControllerShouldDismissPopover(*this)) return;
  auto keep = shared_from_this();
  dismiss(true);
  if (delegate_) delegate_->popoverControllerDidDismissPopover(*this);
}

}  // namespace platform
