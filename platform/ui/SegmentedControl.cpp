#include "platform/ui/SegmentedControl.h"

#include <algorithm>

namespace platform {

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles, Rect frame) : Control(frame) {
  for (const auto& t : titles) segments_.push_back({t});
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, int index) {
  index = std::clamp(index, 0, numberOfSegments());
  segments_.insert(segments_.begin() + index, Segment{title});
  if (selected_ >= index) ++selected_;
}

void SegmentedControl::removeAllSegments() {
  segments_.clear();
  selected_ = kNoSegment;
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const {
  return valid(index) ? segments_[index].title : std::string();
}

void SegmentedControl::setTitleForSegmentAtIndex(const std::string& title, int index) {
  if (valid(index)) segments_[index].title = title;
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const { return valid(index) && segments_[index].enabled; }

void SegmentedControl::setEnabledForSegmentAtIndex(bool enabled, int index) {
  if (valid(index)) segments_[index].enabled = enabled;
}

void SegmentedControl::setSelectedSegmentIndex(int index) { selected_ = valid(index) ? index : kNoSegment; }

void SegmentedControl::selectSegment(int index) {
  if (!isEnabled() || !isEnabledForSegmentAtIndex(index)) return;
  selected_ = index;
  sendActionsForControlEvents(ControlEventValueChanged);
  if (momentary_) selected_ = kNoSegment;
}

}  // namespace platform
