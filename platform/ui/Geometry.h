/*
 * Plain value types whose equality compares the fields exactly, with no tolerance for rounding. A
 * rectangle stores only its origin and size, and its far edges and middle are computed at each
 * call. The tests on rectangles work on those edges.
 */
#pragma once
// Points, sizes and rectangles in points, as the screen model measures them.
#include <algorithm>

namespace platform {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  Rect(Point o, Size s) : origin(o), size(s) {}

  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
  // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
  // on the border of two adjoining rectangles is in just one: with x from 0 to 10, 0 is inside and
  // 10 is not.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  // Touching edges do not count: x ranges 0 to 10 and 10 to 15 fail at 10 < 10.
  bool intersects(const Rect& r) const {
    return r.maxX() > minX() && r.minX() < maxX() && r.maxY() > minY() && r.minY() < maxY();
  }
  // The smallest rectangle holding both.
  Rect united(const Rect& r) const {
    double x = std::min(minX(), r.minX()), y = std::min(minY(), r.minY());
    return Rect(x, y, std::max(maxX(), r.maxX()) - x, std::max(maxY(), r.maxY()) - y);
  }
  bool operator==(const Rect&) const = default;
};

// Margins inside a rectangle, as a scroll view's content inset uses them.
struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

}  // namespace platform
