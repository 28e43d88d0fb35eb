#pragma once
// A popover: a content view controller shown next to an anchor (a rectangle in a view, or a
// bar button item). Dismissing it in code tells the delegate nothing; a tap outside it
// (userTapOutside, which the window's input calls for a press outside the popover) asks the
// delegate, dismisses and tells it. On screen the popover is a white
// panel on top of the window, next to its anchor: a bar item's anchor is where its bar draws it
// (under the bars at the right when no bar shows it).
#include <memory>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"

namespace platform {

class PopoverController;

enum PopoverArrowDirection : unsigned {
  PopoverArrowDirectionUp = 1,
  PopoverArrowDirectionDown = 2,
  PopoverArrowDirectionLeft = 4,
  PopoverArrowDirectionRight = 8,
  PopoverArrowDirectionAny = 15,
};

class PopoverControllerDelegate {
 public:
  virtual ~PopoverControllerDelegate() = default;
  virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
  virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

class PopoverController : public std::enable_shared_from_this<PopoverController> {
 public:
  explicit PopoverController(std::shared_ptr<ViewController> content);
  ~PopoverController();
  PopoverController(const PopoverController&) = delete;
  PopoverController& operator=(const PopoverController&) = delete;

  std::shared_ptr<ViewController> contentViewController() const { return content_; }
  Size popoverContentSize() const { return size_; }
  void setPopoverContentSize(Size size) { size_ = size; }
  PopoverControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(PopoverControllerDelegate* delegate) { delegate_ = delegate; }

  void presentFromRectInView(Rect rect, View* view, unsigned arrowDirections, bool animated);
  void presentFromBarButtonItem(BarButtonItem& item, unsigned arrowDirections, bool animated);
  void dismiss(bool animated);
  bool isPopoverVisible() const { return visible_; }

  // Where it was last presented: a rectangle in a view (a bar item's bar and place there).
  Rect anchorRect() const { return anchorRect_; }
  View* anchorView() const { return anchorView_; }
  unsigned arrowDirections() const { return arrows_; }

  // The user taps outside the popover.
  void userTapOutside();
  // The panel on screen while visible (window coordinates), else nullptr.
  const View* panel() const { return container_.get(); }
  // The visible popovers, the latest last.
  static std::vector<std::shared_ptr<PopoverController>> visiblePopovers();

 private:
  void present(unsigned arrowDirections);

  std::shared_ptr<ViewController> content_;
  Size size_;
  PopoverControllerDelegate* delegate_ = nullptr;
  bool visible_ = false;
  Rect anchorRect_;
  View* anchorView_ = nullptr;
  unsigned arrows_ = PopoverArrowDirectionAny;
  std::shared_ptr<View> container_;
};

}  // namespace platform
