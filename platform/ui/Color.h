#pragma once
// A colour as red, green, blue and alpha components from 0 to 1.
namespace platform {

struct Color {
  float red = 0, green = 0, blue = 0, alpha = 0;

  static Color clear() { return {}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color white() { return {1, 1, 1, 1}; }
  static Color gray(float white, float alpha = 1) { return {white, white, white, alpha}; }
  bool operator==(const Color&) const = default;
};

}  // namespace platform
