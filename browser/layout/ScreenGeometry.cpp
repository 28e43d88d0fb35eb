/*
 * Chooses width and height by the portrait flag, not by how bounds is turned, so 768 by 1024 and
 * 1024 by 768 give the same result.
 */
#include "browser/layout/ScreenGeometry.h"

#include <algorithm>

namespace tandor {

ScreenGeometry orientedGeometry(bool portrait, platform::Size bounds, double statusBarHeight, double tabBarHeight) {
  double longer = std::max(bounds.width, bounds.height);
  double shorter = std::min(bounds.width, bounds.height);
  if (portrait) return {true, shorter, longer - statusBarHeight - tabBarHeight, kPortraitPopoverOriginX};
  return {false, longer, shorter - statusBarHeight - tabBarHeight, kLandscapePopoverOriginX};
}

}  // namespace tandor
