#pragma once
// The custom views of a bar's items, kept as the bar's subviews at their items' places.
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class BarItemViews {
 public:
  // Makes `views` (with their frames) the bar's item views: the ones no longer wanted leave it.
  void place(View& bar, const std::vector<std::pair<std::shared_ptr<View>, Rect>>& views);

 private:
  std::vector<std::shared_ptr<View>> placed_;
};

}  // namespace platform
