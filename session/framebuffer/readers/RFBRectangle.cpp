/*
 * Works out unions and clippings from edges, with right and bottom exclusive.
 */
#include "session/framebuffer/readers/RFBRectangle.h"

#include <algorithm>

namespace tandor {

// (0, 0, 10, 10) and (20, 5, 10, 10) give (0, 0, 30, 15). An empty rectangle still counts with its
// position.
RFBRectangle RFBRectangle::united(const RFBRectangle& other) const {
  int left = std::min(x, other.x);
  int top = std::min(y, other.y);
  int right = std::max(x + width, other.x + other.width);
  int bottom = std::max(y + height, other.y + other.height);
  return {left, top, right - left, bottom - top};
}

RFBRectangle RFBRectangle::clippedTo(int boundsWidth, int boundsHeight) const {
  int left = std::max(x, 0);
  int top = std::max(y, 0);
  int right = std::min(x + width, boundsWidth);
  int bottom = std::min(y + height, boundsHeight);
  // Without this, a rectangle wholly outside would get a negative size.
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

}  // namespace tandor
