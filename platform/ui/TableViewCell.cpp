/*
 * Lays out and draws one row, and turns a touch that lifts on it into a call on the table that
 * holds it. The setters store state and ask for a new layout or drawing; layoutSubviews() and
 * draw() then read the same state, and have to agree on the space each control takes, so both work
 * from the constants and rectangles at the top. The cell does not know its index path:
 * touchesEnded() asks the table which row lies at the cell's position. Selection and deletion are
 * decided by the table, which sets the outcome back on the cell.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Touch.h"

namespace platform {
namespace {
constexpr double kInset = 10;
// Layout keeps this width free and draw() centres the accessory in it: in a 320 wide cell the
// labels end at 280 and the accessory is centred at 295.
constexpr double kAccessoryWidth = 30;
constexpr double kControlWidth = 38;  // the delete and reorder controls while editing
constexpr double kDeleteButtonWidth = 72;
}  // namespace

// The area that takes the touch is larger than the disc: 48 wide from the cell's left edge and as
// high as the row, around a disc of 22.
Rect TableViewCell::editingControlRect() const {
  Rect b = bounds();
  return Rect(b.minX(), b.minY(), kInset + kControlWidth, b.height());
}

Rect TableViewCell::deleteButtonRect() const {
  Rect b = bounds();
  // In a 320 by 44 cell the button spans 238 to 310 across and 7 to 37 down.
  return Rect(b.maxX() - kInset - kDeleteButtonWidth, b.midY() - 15, kDeleteButtonWidth, 30);
}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      textLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
  imageView_->setContentMode(ViewContentMode::ScaleAspectFit);
  addSubview(imageView_);
  addSubview(textLabel_);
  // The default style leaves detailTextLabel_ null, and layoutSubviews() uses it in just the three
  // styles that make it here. A new style with a detail label has to come through this branch.
  if (style != TableViewCellStyle::Default) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setTextColor(look::kSecondaryText);
    if (style == TableViewCellStyle::Subtitle) detailTextLabel_->setFontSize(look::kSmallSize);
    if (style == TableViewCellStyle::Value1) detailTextLabel_->setTextAlignment(TextAlignment::Right);
    if (style == TableViewCellStyle::Value2) {
      textLabel_->setFont(Font::boldSystemFontOfSize(12));
      textLabel_->setTextColor(look::kTint);
      textLabel_->setTextAlignment(TextAlignment::Right);
      detailTextLabel_->setTextColor(look::kText);
    }
    addSubview(detailTextLabel_);
  }
  setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
  Rect b = bounds();
  // The content is squeezed between left and right, which move inward as each part takes its
  // space. With indentation level 2 at width 10 and a delete disc, left is 10 + 20 + 38 = 68.
  double left = kInset + indentationLevel_ * indentationWidth_ + (showsEditingControl() ? kControlWidth : 0);
  double right = b.maxX() - kInset - (editing_ && showsReorderControl_ ? kControlWidth : 0);
  if (accessoryView_) {
    // The setter stores the view and asks for layout; it becomes a subview here. While the Delete
    // button shows it is hidden, not removed, so it can return.
    if (accessoryView_->superview() != this) addSubview(accessoryView_);
    accessoryView_->setHidden(showingDeleteConfirmation_);
  }
  if (showingDeleteConfirmation_) {
    // The Delete button takes the accessory's place.
    right = deleteButtonRect().minX() - kInset;
  } else if (accessoryView_) {
    // An accessory view stands in for the accessory, on the right.
    Rect f = accessoryView_->frame();
    // The view keeps its own size and is centred vertically: one of 40 by 20 in a 320 by 44 cell
    // lands at x 270, y 12, and the content then ends at 260.
    accessoryView_->setFrame(Rect(right - f.width(), b.midY() - f.height() / 2, f.width(), f.height()));
    right -= f.width() + kInset;
  } else if (shownAccessory() != TableViewCellAccessoryType::None) {
    right -= kAccessoryWidth;
  }
  if (auto image = imageView_->image()) {
    // The image gets a square as large as its longer side, but at most the row height less 8: an
    // image of 100 by 50 in a 44 high row gets 36 by 36, and its content mode keeps the
    // proportions.
    double side = std::min(b.height() - 8, std::max(image->size().width, image->size().height));
    imageView_->setFrame(Rect(left, b.midY() - side / 2, side, side));
    left += side + kInset;
  } else {
    imageView_->setFrame(Rect());
  }
  // Deep indentation can push left past right; the width then stays at zero instead of going
  // negative.
  double width = std::max(0.0, right - left);
  switch (style_) {
    case TableViewCellStyle::Default: textLabel_->setFrame(Rect(left, 0, width, b.height())); break;
    case TableViewCellStyle::Subtitle:
      // In a 44 high row the text runs from 2 to 24.2 and the detail from there to 40.
      textLabel_->setFrame(Rect(left, 2, width, b.height() * 0.55 - 2));
      detailTextLabel_->setFrame(Rect(left, b.height() * 0.55, width, b.height() * 0.45 - 4));
      break;
    case TableViewCellStyle::Value1:
      textLabel_->setFrame(Rect(left, 0, width * 0.6, b.height()));
      detailTextLabel_->setFrame(Rect(left + width * 0.6, 0, width * 0.4, b.height()));
      break;
    case TableViewCellStyle::Value2:
      // The title has a fixed column of 70, whatever the cell's width, and the detail starts after
      // a gap of 6.
      textLabel_->setFrame(Rect(left, 0, 70, b.height()));
      detailTextLabel_->setFrame(Rect(left + 76, 0, std::max(0.0, width - 76), b.height()));
      break;
  }
}

void TableViewCell::draw(Canvas& canvas) const {
  Rect b = bounds();
  canvas.fillRect(b, selected_ ? look::kSelection : backgroundColor());
  canvas.fillRect(Rect(kInset, b.maxY() - 0.5, b.width() - kInset, 0.5), look::kSeparator);
  if (showsEditingControl()) {  // a disc with a white bar, crossed for insertion
    bool inserts = editingStyle_ == TableViewCellEditingStyle::Insert;
    Rect disc(kInset, b.midY() - 11, 22, 22);
    canvas.fillEllipse(disc, inserts ? look::kOn : look::kDestructive);
    canvas.fillRect(Rect(disc.minX() + 5, disc.midY() - 1.5, 12, 3), look::kWhite);
    if (inserts) canvas.fillRect(Rect(disc.midX() - 1.5, disc.minY() + 5, 3, 12), look::kWhite);
  }
  if (showingDeleteConfirmation_) {
    // White on the platform's red is below a contrast of 4.5: the button's red is darker.
    constexpr Color kDeleteRed{0.78f, 0.1f, 0.08f, 1.0f};
    Rect button = deleteButtonRect();
    // Covers the right end of the row from 10 left of the button to the edge, so a selection
    // colour does not show around it. It stops 0.5 short of the bottom to leave the separator
    // visible.
    canvas.fillRect(Rect(button.minX() - kInset, b.minY(), b.maxX() - button.minX() + kInset, b.height() - 0.5),
                    backgroundColor().alpha > 0 ? backgroundColor() : look::kWhite);
    canvas.fillRoundedRect(button, look::kCornerRadius, kDeleteRed);
    canvas.drawText(localized("Delete"), button,
                    TextStyle{Font::boldSystemFontOfSize(15), look::kWhite, TextAlignment::Center});
    // Leaves out the accessory and the reorder control, whose place the button has taken.
    return;
  }
  double x = b.maxX() - kInset - kAccessoryWidth / 2, y = b.midY();
  if (editing_ && showsReorderControl_) {
    double gx = b.maxX() - kInset - kControlWidth / 2;
    for (int i = -1; i <= 1; ++i) canvas.fillRect(Rect(gx - 9, y + i * 5 - 0.75, 18, 1.5), look::kSecondaryText);
    // The accessory moves left by the width that layout gave the reorder control: its centre goes
    // from 295 to 257 in a 320 wide cell.
    x -= kControlWidth;
  }
  // An accessory view is a subview and draws itself, so no built-in accessory is drawn beneath it.
  switch (accessoryView_ ? TableViewCellAccessoryType::None : shownAccessory()) {
    case TableViewCellAccessoryType::None: break;
    case TableViewCellAccessoryType::DisclosureIndicator:
      canvas.strokeLines({{x - 3, y - 6}, {x + 3, y}, {x - 3, y + 6}}, look::kSeparator, 2);
      break;
    case TableViewCellAccessoryType::Checkmark:
      canvas.strokeLines({{x - 7, y}, {x - 2, y + 5}, {x + 7, y - 6}}, look::kTint, 2);
      break;
    case TableViewCellAccessoryType::DetailDisclosureButton: {
      Rect disc(x - 11, y - 11, 22, 22);
      canvas.strokeEllipse(disc, look::kTint, 1.5);
      canvas.strokeLines({{x - 2, y - 5}, {x + 3, y}, {x - 2, y + 5}}, look::kTint, 2);
      break;
    }
  }
}

View* TableViewCell::hitTest(Point p) {
  View* hit = View::hitTest(p);
  // Claims the button's area for the cell, because the button is drawn and not a view: a subview
  // lying there would otherwise take the touch and touchesEnded() would not see it. A miss from
  // View::hitTest stays a miss.
  if (hit && showingDeleteConfirmation_ && deleteButtonRect().contains(p)) return this;
  return hit;
}

void TableViewCell::touchesEnded(const std::vector<Touch*>& touches, const Event&) {
  auto* table = dynamic_cast<TableView*>(superview());
  if (!table) return;
  // The row is looked up from the centre of the cell's frame, so it follows the cell's present
  // place in the table. A cell that the table has dropped has no table above it and stops at the
  // check before.
  auto indexPath = table->indexPathForRowAtPoint({frame().midX(), frame().midY()});
  if (!indexPath) return;
  // Without a touch the cell's centre stands in, which in a 320 wide cell is clear of both the
  // disc and the button and so counts as a touch on the row.
  Point p = touches.empty() ? Point{bounds().midX(), bounds().midY()} : touches.front()->locationInView(this);
  if (editing_) table->becomeFirstResponder();  // for the Delete key
  if (showingDeleteConfirmation_ && deleteButtonRect().contains(p)) {
    auto keep = shared_from_this();  // the data source may drop the cell
    setShowingDeleteConfirmation(false);
    table->userDeleteRowAtIndexPath(*indexPath);
    return;
  }
  // A touch on an insertion disc, or on the disc of a row that the table will not delete, goes on
  // to the selection below.
  if (showsEditingControl() && editingStyle_ == TableViewCellEditingStyle::Delete && editingControlRect().contains(p) &&
      table->canDeleteRowAtIndexPath(*indexPath)) {
    setShowingDeleteConfirmation(!showingDeleteConfirmation_);
    return;
  }
  // A touch elsewhere on the cell puts the button away and also counts as choosing the row, which
  // the table may refuse while editing.
  setShowingDeleteConfirmation(false);
  table->userSelectRowAtIndexPath(*indexPath);
}

}  // namespace platform
