/*
 * Shows items_ in a table and reports the picked row. loadView() creates the table and
 * viewDidLoad() connects it to this object, which is both its data source and its delegate.
 * Picking and cancelling both end in close(), but only picking calls delegate_.
 */
#include "media/SimpleSelector.h"

#include "platform/ui/TableViewCell.h"

namespace tandor {

void SimpleSelector::loadView() {
  auto root = std::make_shared<platform::View>(platform::Rect(0, 0, kSize.width, kSize.height));
  theTable_ = std::make_shared<platform::TableView>(root->bounds());
  theTable_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  root->addSubview(theTable_);
  setView(root);
}

void SimpleSelector::viewDidLoad() {
  theTable_->setDataSource(this);
  theTable_->setDelegate(this);
}

// theTable_ is null until loadView() has run, so view() is asked for first to get the screen
// loaded.
void SimpleSelector::refresh() {
  view();
  theTable_->reloadData();
}

int SimpleSelector::tableViewNumberOfRowsInSection(platform::TableView&, int) {
  return static_cast<int>(items_.size());
}

std::shared_ptr<platform::TableViewCell> SimpleSelector::tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                                        platform::IndexPath path) {
  auto cell =
      std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, std::to_string(path.row));
  // A row outside the list gets a cell without text instead of an access beyond items_.
  if (path.row >= 0 && path.row < static_cast<int>(items_.size())) cell->textLabel()->setText(items_[path.row]);
  cell->setAccessoryType(path.row == selectedIndex_ ? platform::TableViewCellAccessoryType::Checkmark
                                                    : platform::TableViewCellAccessoryType::None);
  return cell;
}

void SimpleSelector::tableViewDidSelectRowAtIndexPath(platform::TableView&, platform::IndexPath path) {
  // The row is reported before the screen closes; without a delegate it just closes.
  if (delegate_) delegate_->simpleSelectorItemSelected(path.row);
  close();
}

void SimpleSelector::cancelSelected() { close(); }

void SimpleSelector::close() {
  // The popover is held weakly, so once it is gone the modal route is tried instead.
  if (auto popover = myPopover_.lock()) {
    popover->dismiss(true);
  } else if (presentingViewController()) {
    presentingViewController()->dismissViewController(true);
  }
}

}  // namespace tandor
