/*
 * Measures, places and draws the items of a bar. layoutBarButtonItems turns the items into
 * rectangles, asking barButtonItemWidth for each; an item is then drawn into its rectangle and a
 * point is traced back to an item by index. Rectangles and items share that index, so a layout
 * goes stale when the items, their widths or the bounds change. Measuring and drawing have to
 * choose the same content, image before title and title before icon, and share shownTitle and
 * titleStyle for it.
 */
#include "platform/ui/BarItemLayout.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {
namespace {
constexpr double kMargin = 6;
constexpr double kPadding = 10;
constexpr double kIconWidth = 36;

// The title a system item shows, or nullptr for the ones drawn as icons.
const char* systemTitle(BarButtonSystemItem item) {
  switch (item) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    // None ends up here as well, which lets shownTitle fall back to the item's own title.
    default: return nullptr;
  }
}

TextStyle titleStyle(const BarButtonItem& item, Color color) {
  bool bold = item.style() == BarButtonItemStyle::Done;
  return {bold ? Font::boldSystemFontOfSize(15) : Font::systemFontOfSize(15), color, TextAlignment::Center};
}

std::string shownTitle(const BarButtonItem& item) {
  if (const char* title = systemTitle(item.systemItem())) return title;
  return item.title();
}

void drawIcon(Canvas& canvas, BarButtonSystemItem item, Rect r, Color color) {
  // Strokes are placed around the centre with a half-size of 8, so an icon is about 16 across
  // however large the rectangle is.
  double cx = r.midX(), cy = r.midY(), s = 8;
  switch (item) {
    case BarButtonSystemItem::Add:
      canvas.strokeLines({{cx - s, cy}, {cx + s, cy}}, color, 2);
      canvas.strokeLines({{cx, cy - s}, {cx, cy + s}}, color, 2);
      break;
    case BarButtonSystemItem::Stop:
      canvas.strokeLines({{cx - s, cy - s}, {cx + s, cy + s}}, color, 2);
      canvas.strokeLines({{cx - s, cy + s}, {cx + s, cy - s}}, color, 2);
      break;
    case BarButtonSystemItem::Action:  // a box with an arrow out of it
      canvas.strokeLines(
          {{cx - 4, cy - 3}, {cx - s, cy - 3}, {cx - s, cy + s}, {cx + s, cy + s}, {cx + s, cy - 3}, {cx + 4, cy - 3}},
          color, 1.5);
      canvas.strokeLines({{cx, cy + 3}, {cx, cy - s - 2}}, color, 1.5);
      canvas.strokeLines({{cx - 4, cy - s + 2}, {cx, cy - s - 2}, {cx + 4, cy - s + 2}}, color, 1.5);
      break;
    case BarButtonSystemItem::Refresh:  // an open ring with an arrow head
      canvas.strokeEllipse(Rect(cx - s, cy - s, 2 * s, 2 * s), color, 2);
      canvas.strokeLines({{cx - 2, cy - s - 4}, {cx + 2, cy - s}, {cx - 2, cy - s + 4}}, color, 2);
      break;
    default: break;
  }
}
}  // namespace

double barButtonItemWidth(const BarButtonItem& item) {
  switch (item.systemItem()) {
    case BarButtonSystemItem::FlexibleSpace: return 0;
    case BarButtonSystemItem::FixedSpace: return item.width();
    default: break;
  }
  // A width set on the item wins over its content; 0, the default, means the content decides.
  if (item.width() > 0) return item.width();
  if (auto view = item.customView()) return view->frame().width();
  if (auto image = item.image()) return std::max(kIconWidth, image->size().width + 2 * kPadding);
  std::string title = shownTitle(item);
  if (title.empty()) return kIconWidth;
  // The colour only completes the style: measuring ignores it, but the bold font of the Done style
  // does count.
  return measureText(title, titleStyle(item, look::kTint)).width + 2 * kPadding;
}

std::vector<Rect> layoutBarButtonItems(const std::vector<std::shared_ptr<BarButtonItem>>& items, Rect bounds) {
  std::vector<double> widths;
  double used = 0;
  int flexible = 0;
  for (const auto& item : items) {
    widths.push_back(barButtonItemWidth(*item));
    used += widths.back();
    if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) ++flexible;
  }
  // Bounds 320 wide with items of 50, flexible and 60 leave 320 - 12 - 110 = 198, so the
  // rectangles start at 6, 56 and 254 and end at 314. Items too wide for the bar leave 0, and the
  // flexible spaces collapse.
  double room = std::max(0.0, bounds.width() - 2 * kMargin - used);
  std::vector<Rect> rects;
  double x = bounds.minX() + kMargin;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The division runs only for a flexible space, so the count is at least 1 here.
    double w = items[i]->systemItem() == BarButtonSystemItem::FlexibleSpace ? room / flexible : widths[i];
    rects.emplace_back(x, bounds.minY(), w, bounds.height());
    x += w;
  }
  return rects;
}

void drawBarButtonItem(Canvas& canvas, const BarButtonItem& item, Rect rect, Color tint) {
  if (item.isSpace() || item.customView()) return;
  Color color = item.isEnabled() ? tint : look::faded(tint);
  if (item.style() == BarButtonItemStyle::Bordered || item.style() == BarButtonItemStyle::Done) {
    Rect frame(rect.minX() + 2, rect.midY() - 15, rect.width() - 4, 30);
    canvas.strokeRoundedRect(frame, look::kCornerRadius, look::faded(color, 0.5f));
  }
  if (auto image = item.image()) {
    Size size = image->size();
    canvas.drawImage(*image, Rect(rect.midX() - size.width / 2, rect.midY() - size.height / 2, size.width, size.height),
                     ViewContentMode::ScaleAspectFit);
    return;
  }
  std::string title = shownTitle(item);
  if (title.empty()) {
    drawIcon(canvas, item.systemItem(), rect, color);
    return;
  }
  canvas.drawText(title, rect, titleStyle(item, color));
}

// Spaces have rectangles too, so their index can be returned; BarButtonItem::press() refuses them.
int barButtonItemIndexAtPoint(const std::vector<Rect>& rects, Point p) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].contains(p)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace platform
