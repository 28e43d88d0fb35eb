#pragma once
// The strip of tabs of the Tabs view mode: every tab as a labelled shape, the active tab last
// with a close button ("delete_16.png"). A touch on a tab posts "webpagesTabSelected" (at most
// one every 0.5 s), a touch on the close button "webpagesTabDeleted" (at most one a second);
// the browser screen changes the tabs and redraws the strip. In another view mode it stays
// empty.
#include <limits>
#include <memory>
#include <vector>

#include "browser/tabs/TabsModel.h"
#include "platform/ui/ScrollView.h"

namespace tandor {

inline constexpr const char* kWebpagesTabSelectedNotification = "webpagesTabSelected";
inline constexpr const char* kWebpagesTabDeletedNotification = "webpagesTabDeleted";
inline constexpr const char* kTabCloseImage = "delete_16.png";
inline constexpr double kTabSelectionInterval = 0.5;
inline constexpr double kTabCloseInterval = 1.0;

class TabFolderView : public platform::ScrollView, public TabsModelObserver {
 public:
  using Tabs = std::vector<std::shared_ptr<BrowserObject>>;

  explicit TabFolderView(platform::Rect frame = {});

  // The browser screen's tab list, read at each drawing; not owned.
  const Tabs* webViews() const { return webViews_; }
  void setWebViews(const Tabs* tabs) { webViews_ = tabs; }
  BrowserObject* activeBrowserObject() const { return activeBrowserObject_; }
  void setActiveBrowserObject(BrowserObject* tab) { activeBrowserObject_ = tab; }
  // Follows the tabs model's selection.
  void tabsModelActiveTabChanged(const std::shared_ptr<BrowserObject>& tab, std::optional<std::size_t> index) override {
    setActiveBrowserObject(tab.get());
    if (index) setTabSelected(static_cast<int>(*index));
  }
  int tabSelected() const { return tabSelected_; }
  void setTabSelected(int index) { tabSelected_ = index; }
  int activeMode() const { return activeMode_; }
  void setActiveMode(int mode) { activeMode_ = mode; }
  platform::Color tabBackgroundColor() const { return tabBackgroundColor_; }
  void setTabBackgroundColor(platform::Color color) { tabBackgroundColor_ = color; }
  int maxTabWidth() const { return maxTabWidth_; }
  void setMaxTabWidth(int width) { maxTabWidth_ = width; }

  // Draws the strip over its bounds now.
  void setNeedsDisplay() { drawRect(bounds()); }
  void drawRect(platform::Rect rect);

  // The strip's touch handling, at a point of the strip and the touch's time: whether the
  // touch belongs to the strip.
  bool pointInsideWithEvent(platform::Point point, double timestamp);

  // What the last drawing laid out.
  const std::vector<platform::Rect>& tabRects() const { return tabRects_; }
  platform::Rect closeButtonRect() const { return closeRect_; }

  void touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;

 private:
  void drawTab(const BrowserObject& tab, platform::Rect rect, bool active);

  const Tabs* webViews_ = nullptr;
  BrowserObject* activeBrowserObject_ = nullptr;
  int tabSelected_ = 0;
  int activeMode_ = 0;
  platform::Color tabBackgroundColor_ = platform::Color::black();
  int maxTabWidth_ = 0;

  std::vector<platform::Rect> tabRects_;
  platform::Rect drawnRect_;
  platform::Rect closeRect_;
  double lastSelection_ = -std::numeric_limits<double>::infinity();
  double lastClose_ = -std::numeric_limits<double>::infinity();
};

}  // namespace tandor
