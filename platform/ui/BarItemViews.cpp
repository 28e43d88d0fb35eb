/*
 * Swaps a bar's custom item views, removing the unwanted ones before adding and positioning the
 * rest.
 */
#include "platform/ui/BarItemViews.h"

#include <algorithm>

namespace platform {

void BarItemViews::place(View& bar, const std::vector<std::pair<std::shared_ptr<View>, Rect>>& views) {
  for (auto& old : placed_) {
    bool kept = std::any_of(views.begin(), views.end(), [&](const auto& v) { return v.first == old; });
    // A view that has since moved to another parent is left there.
    if (!kept && old->superview() == &bar) old->removeFromSuperview();
  }
  placed_.clear();
  for (const auto& [view, frame] : views) {
    if (view->superview() != &bar) bar.addSubview(view);
    view->setFrame(frame);
    placed_.push_back(view);
  }
}

}  // namespace platform
