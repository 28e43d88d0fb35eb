#pragma once
// A row of segments with titles, one selected (or none: -1). The user's choice (selectSegment)
// sends value-changed; setSelectedSegmentIndex does not. A momentary control keeps no
// selection after the user's choice has been sent.
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/KeptDrawing.h"

namespace platform {

class SegmentedControl : public Control {
 public:
  static constexpr int kNoSegment = -1;

  explicit SegmentedControl(const std::vector<std::string>& titles = {}, Rect frame = {});

  int numberOfSegments() const { return static_cast<int>(segments_.size()); }
  std::string titleForSegmentAtIndex(int index) const;
  bool isEnabledForSegmentAtIndex(int index) const;

  int selectedSegmentIndex() const { return selected_; }
  // An index out of range selects nothing.
  void setSelectedSegmentIndex(int index);

  // The user taps segment `index`; disabled segments and controls ignore it.
  void selectSegment(int index);

  // Equal segments in a tinted frame, the selected one filled; drawn once and kept while it
  // shows the same (see KeptDrawing), as it often sits over a session's changing picture.
  void draw(Canvas& canvas) const override;
  // The bounds and the smoothing of the frame's stroke, which reaches past them.
  Rect drawnArea() const override;
  // A touch that lifts inside the control picks the segment under it.
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;

 private:
  struct Segment {
    std::string title;
    bool enabled = true;
  };
  bool valid(int index) const { return index >= 0 && index < numberOfSegments(); }
  void drawSegments(Canvas& canvas) const;
  // What the drawing depends on, as one string.
  std::string shownState() const;

  std::vector<Segment> segments_;
  int selected_ = kNoSegment;
  bool momentary_ = false;
  mutable KeptDrawing kept_;
};

}  // namespace platform
