/*
 * Holds a touch's current and previous position in window coordinates and converts them to a
 * view's only when asked. Both start equal, so a new touch reports no movement.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace platform {

Touch::Touch(int identity, Window* window, Point locationInWindow, int tapCount, double timestamp, bool pointer)
    : identity_(identity),
      window_(window),
      location_(locationInWindow),
      previousLocation_(locationInWindow),
      tapCount_(tapCount),
      timestamp_(timestamp),
      pointer_(pointer) {}

Point Touch::locationInView(const View* view) const {
  return view ? view->convertPointFromView(location_, nullptr) : location_;
}

Point Touch::previousLocationInView(const View* view) const {
  return view ? view->convertPointFromView(previousLocation_, nullptr) : previousLocation_;
}

}  // namespace platform
