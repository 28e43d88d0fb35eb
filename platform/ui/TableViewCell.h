#pragma once
// A row of a table view: a text label, a detail label (subtitle and value styles), an image,
// the accessory shown normally and while editing, indentation and the reorder control. It lays
// its labels and image out by its style, and draws the selection, a separator, the accessory
// and, while editing, the delete and reorder controls. A touch that lifts on a cell of a table
// selects its row as the user's choice; while editing, a touch on the red disc shows the row's
// Delete button instead (another touch on the disc hides it), and a touch on that button
// deletes the row through the table's data source. While the button shows, the row's content
// makes room for it (the accessory goes) and the button is on top.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

enum class TableViewCellEditingStyle { None, Delete, Insert };

struct IndexPath {
  int section = 0;
  int row = 0;
  static IndexPath forRow(int row, int section = 0) { return {section, row}; }
  auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };

class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  Label* textLabel() const { return textLabel_.get(); }
  // nullptr in the default style.
  Label* detailTextLabel() const { return detailTextLabel_.get(); }
  ImageView* imageView() const { return imageView_.get(); }

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type) { changeLayout(accessoryType_, type); }
  // A view shown in place of the accessory, or nullptr.
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view) {
    if (accessoryView_ && accessoryView_ != view && accessoryView_->superview() == this)
      accessoryView_->removeFromSuperview();
    changeLayout(accessoryView_, std::move(view));
  }
  TableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
  void setEditingAccessoryType(TableViewCellAccessoryType type) { changeLayout(editingAccessoryType_, type); }
  bool showsReorderControl() const { return showsReorderControl_; }
  void setShowsReorderControl(bool shows) { changeLayout(showsReorderControl_, shows); }
  int indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(int level) { changeLayout(indentationLevel_, level); }
  double indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(double width) { changeLayout(indentationWidth_, width); }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { changeShown(selected_, selected); }
  // The editing control that editing shows (the table sets it from the row's editing style): a
  // red disc with a bar to delete, a green one with a plus to insert; a row without one shows
  // none and keeps its content in place.
  TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
  void setEditingStyle(TableViewCellEditingStyle style) { changeLayout(editingStyle_, style); }
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) {
    if (!editing) setShowingDeleteConfirmation(false);
    changeLayout(editing_, editing);
  }
  // The Delete button that the red disc reveals.
  bool isShowingDeleteConfirmation() const { return showingDeleteConfirmation_; }
  void setShowingDeleteConfirmation(bool showing) { changeLayout(showingDeleteConfirmation_, showing); }
  // Where the disc and the Delete button are drawn, in the cell.
  Rect editingControlRect() const;
  Rect deleteButtonRect() const;

  void layoutSubviews() override;
  void draw(Canvas& canvas) const override;
  View* hitTest(Point p) override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;

 private:
  bool showsEditingControl() const { return editing_ && editingStyle_ != TableViewCellEditingStyle::None; }
  // Sets a property that moves the cell's parts: they are laid out again and redrawn.
  template <class T>
  void changeLayout(T& property, const T& value) {
    if (property == value) return;
    property = value;
    setNeedsLayout();
    setNeedsDisplay();
  }
  TableViewCellAccessoryType shownAccessory() const { return editing_ ? editingAccessoryType_ : accessoryType_; }

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> accessoryView_;
  TableViewCellAccessoryType editingAccessoryType_ = TableViewCellAccessoryType::None;
  bool showsReorderControl_ = false;
  int indentationLevel_ = 0;
  double indentationWidth_ = 10;
  bool selected_ = false;
  TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::Delete;
  bool editing_ = false;
  bool showingDeleteConfirmation_ = false;
};

}  // namespace platform
