#pragma once
// A picker of rows in one or more components, filled by its data source and titled by its
// delegate. The user's choice (userSelectRow) tells the delegate; selectRow does not. It draws
// each component as a wheel of rows side by side: the selected row in the middle, in a marked
// band, its neighbours above and below. A person chooses by touching a row, by turning the
// mouse wheel over a component, or with the arrow keys once a touch made it first responder;
// each step is one row, and each is the user's choice.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/DesktopInput.h"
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

class PickerView : public View, public DesktopKeyInput, public DesktopWheelInput {
 public:
  static constexpr double kRowHeight = 30;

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
  void userSelectRow(int row, int component);

  // Where a row is drawn (its rectangle in the picker), or nothing when it is out of sight.
  std::optional<Rect> rectOfRow(int row, int component) const;

  void draw(Canvas& canvas) const override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;
  bool canBecomeFirstResponder() const override { return true; }
  bool keyDown(const std::string& key, KeyModifiers modifiers) override;
  void typeText(const std::string&) override {}
  void wheel(Point point, double dx, double dy) override;

 private:
  Rect componentRect(int component) const;
  int componentAt(Point p) const;
  // The user moves the selection of `component` by `rows`.
  void userStep(int component, int rows);

  PickerViewDataSource* dataSource_ = nullptr;
  PickerViewDelegate* delegate_ = nullptr;
  std::vector<int> selected_;
  bool showsSelectionIndicator_ = false;
  double wheelTravel_ = 0;  // wheel points not yet turned into a row
  int keyComponent_ = 0;    // the component the arrow keys move
};

}  // namespace platform
