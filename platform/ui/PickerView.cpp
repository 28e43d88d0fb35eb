/*
 * Draws columns of rows and turns touches, wheel turns and arrow keys into choices. Row counts and
 * titles are not cached but asked of the data source and delegate at each use. The user's choices
 * all end in userSelectRow, which stores the row and then tells the delegate. Drawing and touch
 * handling share rectOfRow, so a touch picks the row seen under it.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"
#include "platform/ui/Touch.h"
#include "platform/ui/WindowInput.h"

namespace platform {

int PickerView::numberOfComponents() const {
  return dataSource_ ? std::max(0, dataSource_->numberOfComponentsInPickerView(const_cast<PickerView&>(*this))) : 0;
}

int PickerView::numberOfRowsInComponent(int component) const {
  if (!dataSource_ || component < 0 || component >= numberOfComponents()) return 0;
  return std::max(0, dataSource_->pickerViewNumberOfRowsInComponent(const_cast<PickerView&>(*this), component));
}

std::string PickerView::titleForRow(int row, int component) const {
  if (!delegate_ || row < 0 || row >= numberOfRowsInComponent(component)) return {};
  return delegate_->pickerViewTitleForRowForComponent(const_cast<PickerView&>(*this), row, component);
}

int PickerView::selectedRowInComponent(int component) const {
  int rows = numberOfRowsInComponent(component);
  if (rows == 0) return -1;
  // A component never selected in reads as row 0. A stored 7 reads as 4 once only five rows are
  // left, but the stored value stays. A negative component has no rows and has already returned.
  int row = component < static_cast<int>(selected_.size()) ? selected_[component] : 0;
  return std::clamp(row, 0, rows - 1);
}

void PickerView::selectRow(int row, int component, bool) {
  int rows = numberOfRowsInComponent(component);
  if (rows == 0) return;
  // Components skipped by the growth get row 0, which is what they read as before.
  if (static_cast<int>(selected_.size()) <= component) selected_.resize(component + 1, 0);
  selected_[component] = std::clamp(row, 0, rows - 1);
  setNeedsDisplay();
}

void PickerView::userSelectRow(int row, int component) {
  // Refused rather than clamped, so the row the delegate hears of is the row that was stored.
  if (row < 0 || row >= numberOfRowsInComponent(component)) return;
  selectRow(row, component);
  if (delegate_) delegate_->pickerViewDidSelectRowInComponent(*this, row, component);
}

Rect PickerView::componentRect(int component) const {
  Rect b = bounds();
  double width = b.width() / std::max(1, numberOfComponents());
  return Rect(b.minX() + component * width, b.minY(), width, b.height());
}

int PickerView::componentAt(Point p) const {
  int components = numberOfComponents();
  if (components == 0) return -1;
  Rect b = bounds();
  // With three components across 300 points, x 250 gives 2; x 300 would give 3 and is clamped to
  // 2. Points outside the picker go to the nearest edge column.
  return std::clamp(static_cast<int>((p.x - b.minX()) / (b.width() / components)), 0, components - 1);
}

std::optional<Rect> PickerView::rectOfRow(int row, int component) const {
  int selected = selectedRowInComponent(component);
  if (selected < 0 || row < 0 || row >= numberOfRowsInComponent(component)) return std::nullopt;
  Rect c = componentRect(component);
  // The selected row sits in the middle; the others follow it up and down.
  Rect r(c.minX(), c.midY() - kRowHeight / 2 + (row - selected) * kRowHeight, c.width(), kRowHeight);
  // In a picker 216 high the selected row starts at 93. The fourth row above it spans -27 to 3 and
  // still counts as seen; the fifth ends at -27 and does not.
  if (r.maxY() <= c.minY() || r.minY() >= c.maxY()) return std::nullopt;
  return r;
}

void PickerView::draw(Canvas& canvas) const {
  Rect b = bounds();
  canvas.fillRoundedRect(b, look::kCornerRadius, look::kWhite);
  canvas.save();
  // Rows partly in sight reach past the edge and are cut off here.
  canvas.clipTo(b);
  Rect band(b.minX(), b.midY() - kRowHeight / 2, b.width(), kRowHeight);
  if (showsSelectionIndicator_) canvas.fillRect(band, look::kSelection);
  canvas.fillRect(Rect(band.minX(), band.minY(), band.width(), 1), look::kSeparator);
  canvas.fillRect(Rect(band.minX(), band.maxY() - 1, band.width(), 1), look::kSeparator);
  for (int component = 0; component < numberOfComponents(); ++component) {
    int selected = selectedRowInComponent(component);
    for (int row = 0; row < numberOfRowsInComponent(component); ++row) {
      auto r = rectOfRow(row, component);
      if (!r) continue;
      bool chosen = row == selected;
      TextStyle style{chosen ? Font::boldSystemFontOfSize(look::kBodySize) : Font::systemFontOfSize(look::kBodySize),
                      chosen ? look::kText : look::kSecondaryText, TextAlignment::Center};
      canvas.drawText(titleForRow(row, component), Rect(r->minX() + 4, r->minY(), r->width() - 8, r->height()), style);
    }
  }
  // The clip is lifted before the border is stroked, so the outer half of the line is not cut
  // away.
  canvas.restore();
  canvas.strokeRoundedRect(b, look::kCornerRadius, look::kSeparator);
}

void PickerView::touchesEnded(const std::vector<Touch*>& touches, const Event&) {
  if (touches.empty()) return;
  Point p = touches.front()->locationInView(this);
  int component = componentAt(p);
  if (component < 0) return;
  // Set even when the touch hits no row, so the arrow keys follow the last column touched.
  keyComponent_ = component;
  becomeFirstResponder();
  for (int row = 0; row < numberOfRowsInComponent(component); ++row) {
    if (auto r = rectOfRow(row, component); r && r->contains(p)) {
      if (row != selectedRowInComponent(component)) userSelectRow(row, component);
      // The loop must stop here: a new selection moves the rows, and a later one could then lie
      // under the same point and be chosen too.
      return;
    }
  }
}

void PickerView::userStep(int component, int rows) {
  int selected = selectedRowInComponent(component);
  if (selected < 0) return;
  // At either end the clamp gives back the selected row, so a step past it does not call the
  // delegate.
  int row = std::clamp(selected + rows, 0, numberOfRowsInComponent(component) - 1);
  if (row != selected) userSelectRow(row, component);
}

bool PickerView::keyDown(const std::string& key, KeyModifiers) {
  if (key == "ArrowUp") {
    userStep(keyComponent_, -1);
  } else if (key == "ArrowDown") {
    userStep(keyComponent_, 1);
  } else if (key == "ArrowLeft" || key == "ArrowRight") {
    int components = numberOfComponents();
    if (components > 0) keyComponent_ = std::clamp(keyComponent_ + (key == "ArrowLeft" ? -1 : 1), 0, components - 1);
  } else {
    return false;
  }
  return true;
}

void PickerView::wheel(Point point, double, double dy) {
  int component = componentAt(point);
  if (component < 0) return;
  // A notch of the wheel is one row: turned away from the user it shows the rows above.
  wheelTravel_ += dy / WindowInput::kWheelStep;
  int rows = static_cast<int>(std::trunc(wheelTravel_));
  // Truncation goes toward zero, so the rest keeps its sign: three turns of 0.4 reach 1.2, which
  // moves one row and leaves 0.2, while -1.2 moves one row up and leaves -0.2.
  wheelTravel_ -= rows;
  if (rows != 0) userStep(component, rows);
}

}  // namespace platform
