#pragma once
// A row of a table view: a text label, a detail label (subtitle and value styles), an image,
// the accessory shown normally and while editing, indentation and the reorder control.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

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
  void setAccessoryType(TableViewCellAccessoryType type) { accessoryType_ = type; }
  // A view shown in place of the accessory, or nullptr.
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view) { accessoryView_ = std::move(view); }
  TableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
  void setEditingAccessoryType(TableViewCellAccessoryType type) { editingAccessoryType_ = type; }
  bool showsReorderControl() const { return showsReorderControl_; }
  void setShowsReorderControl(bool shows) { showsReorderControl_ = shows; }
  int indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(int level) { indentationLevel_ = level; }
  double indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(double width) { indentationWidth_ = width; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { selected_ = selected; }
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { editing_ = editing; }

 private:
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
  bool editing_ = false;
};

}  // namespace platform
