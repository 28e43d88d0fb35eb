#pragma once
// A 2-D affine transform in single precision, as the platform keeps view transforms:
// x' = a x + c y + tx, y' = b x + d y + ty.
#include <cmath>

#include "platform/ui/Geometry.h"

namespace platform {

struct AffineTransform {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform makeTranslation(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform makeScale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform makeRotation(float radians) {
    float cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }

  bool isIdentity() const { return *this == AffineTransform{}; }
  // This transform followed by `t`.
  AffineTransform concat(const AffineTransform& t) const {
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
  }
  // Scaling applied before this transform (the platform's "transform scale").
  AffineTransform scale(float sx, float sy) const { return makeScale(sx, sy).concat(*this); }
  AffineTransform translate(float x, float y) const { return makeTranslation(x, y).concat(*this); }
  // The inverse; a singular transform answers itself unchanged.
  AffineTransform invert() const {
    float det = a * d - b * c;
    if (det == 0) return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  bool operator==(const AffineTransform&) const = default;
};

}  // namespace platform
