#pragma once
// A picker of rows in one or more components, filled by its data source and titled by its
// delegate. The user's choice (userSelectRow) tells the delegate; selectRow does not.
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual int numberOfComponentsInPickerView(PickerView&) = 0;
  virtual int pickerViewNumberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual std::string pickerViewTitleForRowForComponent(PickerView&, int /*row*/, int /*component*/) { return {}; }
  virtual void pickerViewDidSelectRowInComponent(PickerView&, int /*row*/, int /*component*/) {}
};

class PickerView : public View {
 public:
  using View::View;

  void setDataSource(PickerViewDataSource* dataSource) { dataSource_ = dataSource; }
  void setDelegate(PickerViewDelegate* delegate) { delegate_ = delegate; }
  int numberOfComponents() const;
  int numberOfRowsInComponent(int component) const;
  std::string titleForRow(int row, int component) const;
  // -1 when the component has no rows or does not exist.
  int selectedRowInComponent(int component) const;
  // Clamped to the component's rows.
  void selectRow(int row, int component, bool animated = false);
  void reloadAllComponents();
  void userSelectRow(int row, int component);

 private:
  PickerViewDataSource* dataSource_ = nullptr;
  PickerViewDelegate* delegate_ = nullptr;
  std::vector<int> selected_;
};

}  // namespace platform
