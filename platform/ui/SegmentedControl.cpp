/*
 * Maps a lifted touch to a segment and draws the row through a kept picture. touchesEnded leads to
 * selectSegment, which checks that the choice is allowed, stores it and then sends the event.
 * Drawing goes through kept_, keyed by shownState, so whatever drawSegments reads must also show
 * in that string or in the bounds.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>
#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles, Rect frame) : Control(frame) {
  for (const auto& t : titles) segments_.push_back({t});
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const {
  return valid(index) ? segments_[index].title : std::string();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const { return valid(index) && segments_[index].enabled; }

// Every invalid index is stored as kNoSegment, so selected_ is either that or an index that was
// valid when set.
void SegmentedControl::setSelectedSegmentIndex(int index) { changeShown(selected_, valid(index) ? index : kNoSegment); }

void SegmentedControl::selectSegment(int index) {
  if (!isEnabled() || !isEnabledForSegmentAtIndex(index)) return;
  // Stored before the event goes out, so receivers read the new index. Choosing the selected
  // segment again still sends the event.
  setSelectedSegmentIndex(index);
  sendActionsForControlEvents(ControlEventValueChanged);
  if (momentary_) setSelectedSegmentIndex(kNoSegment);
}

void SegmentedControl::touchesEnded(const std::vector<Touch*>& touches, const Event& event) {
  int picked = kNoSegment;
  if (!touches.empty() && numberOfSegments() > 0) {
    Point at = touches.front()->locationInView(this);
    Rect b = bounds();
    if (pointInside(at)) {
      // In a control 300 wide with three segments, x = 250 gives 2.5 and so segment 2. The clamp
      // covers a point on the right edge, which would give 3.
      picked =
          std::clamp(static_cast<int>((at.x - b.minX()) / (b.width() / numberOfSegments())), 0, numberOfSegments() - 1);
    }
  }
  Control::touchesEnded(touches, event);
  if (picked != kNoSegment) selectSegment(picked);
}

namespace {
// Room around the frame for the smoothing of its stroked edge, in points.
constexpr double kEdgeMargin = 2;
}  // namespace

void SegmentedControl::draw(Canvas& canvas) const {
  // The bounds are passed separately, which is why shownState leaves them out.
  kept_.put(canvas, bounds(), kEdgeMargin, shownState(), [this](Canvas& on) { drawSegments(on); });
}

Rect SegmentedControl::drawnArea() const {
  const Rect b = bounds();
  return Rect(b.minX() - kEdgeMargin, b.minY() - kEdgeMargin, b.width() + 2 * kEdgeMargin,
              b.height() + 2 * kEdgeMargin);
}

std::string SegmentedControl::shownState() const {
  const Color background = backgroundColor();
  std::string state = std::to_string(selected_) + (isEnabled() ? "+" : "-") + std::to_string(background.red) + "," +
                      std::to_string(background.green) + "," + std::to_string(background.blue) + "," +
                      std::to_string(background.alpha);
  for (const Segment& segment : segments_) {
    // The mark records whether the segment is enabled and also parts the titles, so "ab", "c" and
    // "a", "bc" give different strings.
    state += segment.enabled ? '\1' : '\2';
    state += segment.title;
  }
  return state;
}

void SegmentedControl::drawSegments(Canvas& canvas) const {
  View::draw(canvas);
  Rect b = bounds();
  int count = numberOfSegments();
  Color tint = isEnabled() ? look::kTint : look::faded(look::kTint);
  canvas.fillRoundedRect(b, look::kCornerRadius, look::kWhite);
  double w = count > 0 ? b.width() / count : 0;
  for (int i = 0; i < count; ++i) {
    Rect segment(b.minX() + i * w, b.minY(), w, b.height());
    bool selected = i == selected_;
    if (selected) {
      // Fills the whole rounded frame but clips it to this segment, so only corners on the
      // control's outer edge come out round. The restore lifts the clip before the next segment is
      // drawn.
      canvas.save();
      canvas.clipTo(segment);
      canvas.fillRoundedRect(b, look::kCornerRadius, tint);
      canvas.restore();
    }
    if (i > 0) canvas.strokeLines({{segment.minX(), b.minY()}, {segment.minX(), b.maxY()}}, tint);
    // A selected segment keeps white text even when disabled, since it lies on the tint.
    Color text = selected ? look::kWhite : segments_[i].enabled ? tint : look::faded(tint);
    // A title too long for its segment is drawn smaller, down to a least size, before it is cut.
    Rect room(segment.minX() + 3, segment.minY(), segment.width() - 6, segment.height());
    double size = fittingBoldSize(segments_[i].title, room.width(), 13, 9);
    canvas.drawText(segments_[i].title, room, {Font::boldSystemFontOfSize(size), text, TextAlignment::Center});
  }
  // Stroked last so that the segment fill doesn't cover the frame.
  canvas.strokeRoundedRect(b, look::kCornerRadius, tint);
}

}  // namespace platform
