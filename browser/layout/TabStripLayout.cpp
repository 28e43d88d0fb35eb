/*
 * Stateless arithmetic for drawing and scrolling the strip. Drawn tabs take their width from
 * stripTabWidth, while the strip's width and its offsets count maxTabWidth for each tab.
 */
#include "browser/layout/TabStripLayout.h"

#include <algorithm>

namespace tandor {

int stripTabWidth(double drawnWidth, std::size_t tabCount, int maxTabWidth) {
  if (tabCount == 0) return maxTabWidth;
  // With 1024 points drawn and a bound of 200, three tabs get 974 / 3 = 324 each; six would get
  // 162 and are raised to 200.
  int width = (static_cast<int>(drawnWidth) - 50) / static_cast<int>(tabCount);
  return std::max(width, maxTabWidth);
}

std::vector<platform::Rect> stripTabRects(double drawnWidth, double height, std::size_t tabCount, int maxTabWidth) {
  int width = stripTabWidth(drawnWidth, tabCount, maxTabWidth);
  std::vector<platform::Rect> rects;
  double x = kFirstTabX;
  for (std::size_t i = 0; i < tabCount; ++i, x += width) rects.emplace_back(x, 0, width, height);
  return rects;
}

platform::Rect stripCloseButtonRect(platform::Rect tab) {
  return {tab.minX() + tab.width() - 25, tab.minY() + 3, 16, 16};
}

int tabStripWidth(std::size_t tabCount, int maxTabWidth, double orientedScreenWidth) {
  int width = static_cast<int>(tabCount) * maxTabWidth + 70;
  return width < orientedScreenWidth ? static_cast<int>(orientedScreenWidth) : width;
}

double stripEndOffset(std::size_t tabCount, int maxTabWidth, double orientedScreenWidth) {
  // Six tabs of 200 need 1270 points, so a 1024-point screen scrolls by 246.
  double x = static_cast<double>(tabCount) * maxTabWidth + 70 - orientedScreenWidth;
  return x > 0 ? x : 0;
}

double stripSelectedOffset(int tabSelected, int maxTabWidth, double orientedScreenWidth, double contentWidth) {
  // Leaves one tab's width before the selected one; for tab 0 this is negative and is raised to 0
  // at the end.
  double x = static_cast<double>(tabSelected - 1) * maxTabWidth;
  // Near the end the offset is pulled back: tab 3 of those six gives 400, and 400 + 984 exceeds
  // 1270, so it becomes 246.
  if (x + orientedScreenWidth - 40 > contentWidth) x = contentWidth - orientedScreenWidth;
  return std::max(x, 0.0);
}

bool stripSelectedOutOfView(int tabSelected, int maxTabWidth, double contentOffsetX, double orientedScreenWidth) {
  double left = static_cast<double>(maxTabWidth) * tabSelected;
  double right = static_cast<double>(maxTabWidth) * (tabSelected + 1);
  // The rightmost 40 points count as out of view, and a partly hidden tab counts as hidden.
  return left < contentOffsetX || right > contentOffsetX + orientedScreenWidth - 40;
}

}  // namespace tandor
