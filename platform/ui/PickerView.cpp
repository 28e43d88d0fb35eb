#include "platform/ui/PickerView.h"

#include <algorithm>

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
  int row = component < static_cast<int>(selected_.size()) ? selected_[component] : 0;
  return std::clamp(row, 0, rows - 1);
}

void PickerView::selectRow(int row, int component, bool) {
  int rows = numberOfRowsInComponent(component);
  if (rows == 0) return;
  if (static_cast<int>(selected_.size()) <= component) selected_.resize(component + 1, 0);
  selected_[component] = std::clamp(row, 0, rows - 1);
}

void PickerView::reloadAllComponents() { selected_.resize(std::max(0, numberOfComponents()), 0); }

void PickerView::userSelectRow(int row, int component) {
  if (row < 0 || row >= numberOfRowsInComponent(component)) return;
  selectRow(row, component);
  if (delegate_) delegate_->pickerViewDidSelectRowInComponent(*this, row, component);
}

}  // namespace platform
