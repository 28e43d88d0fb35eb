#pragma once
// The screen as the browser lays it out in one orientation: the usable width and the height
// below the status and tab bars, and where popover menus start.
#include "platform/ui/Geometry.h"

namespace tandor {

inline constexpr int kPortraitPopoverOriginX = 692;
inline constexpr int kLandscapePopoverOriginX = 948;

struct ScreenGeometry {
  bool portrait = true;
  double orientedScreenWidth = 0;
  double orientedScreenHeight = 0;
  int webPageSettingPopoverOriginX = kPortraitPopoverOriginX;
  bool operator==(const ScreenGeometry&) const = default;
};

ScreenGeometry orientedGeometry(bool portrait, platform::Size bounds, double statusBarHeight, double tabBarHeight);

}  // namespace tandor
