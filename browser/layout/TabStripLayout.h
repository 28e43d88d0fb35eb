#pragma once
// Where the tab strip puts its tabs and how far it scrolls: tabs share the drawn width less 50
// points but never get narrower than the strip's lower bound (200 points on the tablet, 100 on
// the phone); the strip itself is as wide as its tabs and 70 points, at least the screen.
#include <cstddef>
#include <vector>

#include "platform/ui/Geometry.h"

namespace tandor {

inline constexpr int kTabletMaxTabWidth = 200;
inline constexpr int kPhoneMaxTabWidth = 100;
inline constexpr double kFirstTabX = 5;

int stripTabWidth(double drawnWidth, std::size_t tabCount, int maxTabWidth);
// One rectangle per tab, in strip order, from x = 5.
std::vector<platform::Rect> stripTabRects(double drawnWidth, double height, std::size_t tabCount, int maxTabWidth);
// The close button of the active tab drawn in `tab`.
platform::Rect stripCloseButtonRect(platform::Rect tab);

// The strip's width in the layout pass: tabs × lower bound + 70, at least the screen width.
int tabStripWidth(std::size_t tabCount, int maxTabWidth, double orientedScreenWidth);
// The offset that shows the strip's end (never below 0).
double stripEndOffset(std::size_t tabCount, int maxTabWidth, double orientedScreenWidth);
// The offset that shows the selected tab.
double stripSelectedOffset(int tabSelected, int maxTabWidth, double orientedScreenWidth, double contentWidth);
// Whether the selected tab lies outside the strip's visible part.
bool stripSelectedOutOfView(int tabSelected, int maxTabWidth, double contentOffsetX, double orientedScreenWidth);

}  // namespace tandor
