/*
 * Draws the tabs as a row of child views and turns touches on that row into notifications. Each
 * full drawing discards the old child views and lays the strip out anew from the tab list, which
 * it reaches through a pointer it does not own. The rectangles worked out there are kept and later
 * touches are tested against them, so touch handling follows the last drawing, not the current
 * list. A touch itself redraws nothing; that is left to whoever hears the notification.
 */
#include "browser/tabs/TabFolderView.h"

#include "browser/layout/TabStripLayout.h"
#include "browser/tabs/TabShapeView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace tandor {

using platform::Rect;

namespace {

// The strip's grey ground and the tabs' inset.
constexpr platform::Color kStripGround{0.6f, 0.6f, 0.6f, 1};
constexpr double kTabInset = 3;

}  // namespace

TabFolderView::TabFolderView(Rect frame) : ScrollView(frame) {
  setBackgroundColor(platform::Color::clear());
  setContentSize({100, frame.height()});
}

void TabFolderView::drawRect(Rect rect) {
  // With no tabs the previous drawing and its rectangles stay as they were.
  if (!webViews_ || webViews_->empty()) return;
  tabRects_.clear();
  drawnRect_ = rect;
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  if (activeMode_ > 0) return;

  auto ground = std::make_shared<platform::View>(rect);
  ground->setBackgroundColor(kStripGround);
  ground->setUserInteractionEnabled(false);
  addSubview(ground);
  // White lines along the strip's top: one under every tab, one over all but the active tab,
  // which so stands in front.
  auto whiteLine = [&](double y) {
    auto line = std::make_shared<platform::View>(Rect(rect.minX(), rect.minY() + y, rect.width(), 1));
    line->setBackgroundColor(platform::Color::white());
    line->setUserInteractionEnabled(false);
    addSubview(line);
  };
  whiteLine(0);

  maxTabWidth_ = platform::Device::isPad() ? kTabletMaxTabWidth : kPhoneMaxTabWidth;
  // Indexed like the tab list: the touch handling takes the number of the rectangle hit as the
  // tab's number.
  tabRects_ = stripTabRects(rect.width(), rect.height(), webViews_->size(), maxTabWidth_);
  const BrowserObject* activeTab = nullptr;
  Rect activeRect;
  for (std::size_t i = 0; i < webViews_->size(); ++i) {
    const BrowserObject& tab = *(*webViews_)[i];
    if (&tab == activeBrowserObject_) {
      activeTab = &tab;
      activeRect = tabRects_[i];
      // Held back until the other tabs and the second white line are in place, since later
      // subviews lie in front.
      continue;
    }
    drawTab(tab, tabRects_[i], false);
  }
  whiteLine(1);
  // The active tab goes over its neighbours, with its close button.
  if (activeTab) {
    drawTab(*activeTab, activeRect, true);
    closeRect_ = stripCloseButtonRect(activeRect);
    auto close = std::make_shared<platform::ImageView>(closeRect_);
    close->setImage(platform::Image::named(kTabCloseImage));
    addSubview(close);
  }
}

void TabFolderView::drawTab(const BrowserObject& tab, Rect rect, bool active) {
  auto shape = std::make_shared<TabShapeView>(
      Rect(rect.minX(), rect.minY(), rect.width() - kTabInset, rect.height() - kTabInset), tabBackgroundColor_, active);
  shape->setAlpha(active ? 1.0 : 0.5);
  addSubview(shape);
  // The label starts 15 in, so for a tab 100 wide the active one keeps 25 free at the right for
  // the close button, another tab 5.
  double labelWidth = rect.width() - (active ? 40 : 20);
  auto label =
      std::make_shared<platform::Label>(Rect(rect.minX() + 15, rect.minY() + 1, labelWidth, rect.height() - 7));
  label->setBackgroundColor(platform::Color::clear());
  label->setText(tab.webtitle());
  label->setTextColor(platform::Color::white());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setFontSize(active || platform::Device::isPad() ? 12 : 10);
  addSubview(label);
}

bool TabFolderView::pointInsideWithEvent(platform::Point point, double timestamp) {
  if (!drawnRect_.contains(point)) return false;
  auto& center = platform::NotificationCenter::defaultCenter();
  // Tested before the tabs because the button lies on the active tab, whose rectangle would
  // otherwise take the touch.
  if (closeRect_.contains(point)) {
    double now = platform::Clock::wallSeconds();
    if (now - lastClose_ >= kTabCloseInterval) {
      lastClose_ = now;
      center.post(kWebpagesTabDeletedNotification, this);
    }
    return false;
  }
  if (timestamp - lastSelection_ < kTabSelectionInterval) return false;
  // Stamped before a tab is looked for, so a touch beside the tabs also starts the 0.5 s wait.
  lastSelection_ = timestamp;
  for (std::size_t i = 0; i < tabRects_.size(); ++i) {
    if (!tabRects_[i].contains(point)) continue;
    std::size_t count = webViews_ ? webViews_->size() : 0;
    if (count == 0) return true;
    // The list may have shrunk since the drawing: a touch on the fifth rectangle with three tabs
    // left selects index 2.
    tabSelected_ = static_cast<int>(i < count ? i : count - 1);
    activeBrowserObject_ = (*webViews_)[static_cast<std::size_t>(tabSelected_)].get();
    center.post(kWebpagesTabSelectedNotification, this);
    return true;
  }
  return true;
}

void TabFolderView::touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event) {
  for (auto* touch : touches) {
    // Touches of one event share its timestamp, so once one has passed the selection interval, the
    // others cannot select a second tab.
    pointInsideWithEvent(touch->locationInView(this), event.timestamp);
  }
}

}  // namespace tandor
