/*
 * Builds a form-sheet-sized view with a bar on top and a web view below it, and hands out the web
 * view for others to fill.
 */
#include "browser/HelpDialogController.h"

namespace tandor {

void HelpDialogController::loadView() {
  const platform::Size size = kFormSheetSize;
  auto view = std::make_shared<platform::View>(platform::Rect(platform::Point{}, size));
  view->setBackgroundColor(platform::Color::white());
  bar_ = std::make_shared<platform::NavigationBar>(platform::Rect(0, 0, size.width, platform::NavigationBar::kHeight));
  bar_->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  auto item = std::make_shared<platform::NavigationItem>();
  item->setRightBarButtonItem(
      platform::BarButtonItem::withSystemItem(platform::BarButtonSystemItem::Done, [this](platform::BarButtonItem&) {
        // The action is looked up at the tap, so it may be set after the view is built; without
        // one the tap does nothing.
        if (closeAction_) closeAction_();
      }));
  bar_->pushNavigationItem(item);
  helpWebView_ = std::make_shared<platform::WebView>(
      platform::Rect(0, platform::NavigationBar::kHeight, size.width, size.height - platform::NavigationBar::kHeight));
  helpWebView_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  view->addSubview(helpWebView_);
  view->addSubview(bar_);
  setView(view);
}

platform::WebView& HelpDialogController::helpWebView() {
  // Asking for the view first makes loadView run if it has not yet; until then helpWebView_ is
  // null.
  view();
  return *helpWebView_;
}

}  // namespace tandor
