#pragma once
// A rectangle of remote pixels as the framebuffer stream carries it (16-bit fields on the wire).
namespace tandor {

struct RFBRectangle {
  int x = 0, y = 0, width = 0, height = 0;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  // The smallest rectangle holding both.
  RFBRectangle united(const RFBRectangle& other) const;
  // The part inside (0, 0, width, height); empty when none.
  RFBRectangle clippedTo(int boundsWidth, int boundsHeight) const;
  bool operator==(const RFBRectangle&) const = default;
};

}  // namespace tandor
