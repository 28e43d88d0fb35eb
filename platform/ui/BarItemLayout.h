#pragma once
// How toolbars and navigation bars place and draw their bar button items: each item as wide
// as its title, image or custom view, fixed spaces as asked, and the room left shared by the
// flexible spaces.
#include <memory>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {

class Canvas;

// The width `item` takes in a bar (flexible spaces: 0).
double barButtonItemWidth(const BarButtonItem& item);
// The items' rectangles, left to right inside `bounds`, each as high as the bar.
std::vector<Rect> layoutBarButtonItems(const std::vector<std::shared_ptr<BarButtonItem>>& items, Rect bounds);
// The item's title, image or system icon in `rect`, in `tint` (faded when disabled). Spaces
// and custom views draw nothing here (a custom view is the bar's subview).
void drawBarButtonItem(Canvas& canvas, const BarButtonItem& item, Rect rect, Color tint);
// The index of the item whose rectangle holds `p`, or -1.
int barButtonItemIndexAtPoint(const std::vector<Rect>& rects, Point p);

}  // namespace platform
