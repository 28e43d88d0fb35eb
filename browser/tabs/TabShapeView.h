#pragma once
// One tab of the tab strip: a shape filled with the strip's tab colour, square at the top and
// rounded at its two lower corners, outlined in white. The active tab has a stronger outline
// and no top edge, so that it opens onto the page below the strip.
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace tandor {

class TabShapeView : public platform::View {
 public:
  TabShapeView(platform::Rect frame, platform::Color fill, bool active);
  void draw(platform::Canvas& canvas) const override;

  static constexpr double kCornerRadius = 5;

 private:
  platform::Color fill_;
  bool active_;
};

}  // namespace tandor
