#pragma once
// The status bar across the top of the screen: a dark strip with the system's name, the
// network-activity spinner when it is on, and a battery.
#include "platform/ui/Geometry.h"

namespace platform {

class Canvas;

void drawStatusBar(Canvas& canvas, Rect frame, bool networkActivity);

}  // namespace platform
