#pragma once
// An action sheet: an optional title and buttons (a destructive one, others, Cancel), tag and
// delegate, shown in a view, from a rectangle or from a bar item. Every sheet shown is
// recorded; tests answer it by button index (-1 dismisses it without a button), which tells
// the delegate clicked, then dismissed. On screen a visible sheet is a panel at the bottom of a
// dimmed screen: its title over a stack of buttons, the destructive one red, Cancel apart at
// the foot.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace platform {

class ActionSheet;
class Canvas;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int /*buttonIndex*/) {}
  virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int /*buttonIndex*/) {}
};

class ActionSheet : public std::enable_shared_from_this<ActionSheet> {
 public:
  // Buttons in the platform's order: destructive, others, then Cancel.
  ActionSheet(std::optional<std::string> title, ActionSheetDelegate* delegate,
              const std::optional<std::string>& cancelButtonTitle = std::nullopt,
              const std::optional<std::string>& destructiveButtonTitle = std::nullopt,
              const std::vector<std::string>& otherButtonTitles = {});

  const std::optional<std::string>& title() const { return title_; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  ActionSheetDelegate* delegate() const { return delegate_; }
  void setDelegate(ActionSheetDelegate* delegate) { delegate_ = delegate; }

  int addButtonWithTitle(const std::string& title);
  int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  int destructiveButtonIndex() const { return destructiveIndex_; }

  void showInView(View* view);
  bool isVisible() const { return visible_; }
  // Where it was shown: the view (with the rectangle), or the bar item.
  View* shownInView() const { return view_; }

  // Dismissal in code: the delegate hears only did-dismiss.
  void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
  // The user answers with a button (or -1).
  void answer(int buttonIndex);

  // The buttons' rectangles on a screen, by button index, and the panel's title area.
  std::vector<Rect> buttonRectsInScreen(Rect screen) const;
  Rect titleRectInScreen(Rect screen) const;
  // The button under `p` (screen coordinates), or -1.
  int buttonIndexAtPoint(Point p, Rect screen) const;
  void draw(Canvas& canvas, Rect screen) const;

  static const std::vector<std::shared_ptr<ActionSheet>>& shownSheets();
  static std::shared_ptr<ActionSheet> lastShownSheet();
  static void clearShownSheets();

 private:
  void show();

  std::optional<std::string> title_;
  ActionSheetDelegate* delegate_;
  std::vector<std::string> buttons_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  int tag_ = 0;
  bool visible_ = false;
  View* view_ = nullptr;
};

}  // namespace platform
