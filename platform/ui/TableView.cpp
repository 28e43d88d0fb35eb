/*
 * Turns a data source's section and row counts into row positions, cells and checked edits. The
 * counts are read at the first question that needs them and kept in rowCounts_; positions, hit
 * tests and validity are worked out from that copy. Layout picks the rows that meet the bounds and
 * gets their cells through cellForRowAtIndexPath, which keeps them in cells_ by index path.
 * Deletes and inserts queue up until the outermost endUpdates, where commitUpdates compares fresh
 * counts with the kept ones. Since cells and selection are keyed by position, whatever shifts rows
 * drops both.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {

void TableView::ensureLoaded() {
  if (!loaded_) reloadData();
}

void TableView::reloadData() {
  // Set before the data source is asked: it is handed this table, and a question back such as
  // numberOfSections() would otherwise start the reload again.
  loaded_ = true;
  rowCounts_.clear();
  dropCells();
  selected_.clear();
  if (dataSource_) {
    int sections = std::max(0, dataSource_->numberOfSectionsInTableView(*this));
    for (int s = 0; s < sections; ++s)
      rowCounts_.push_back(std::max(0, dataSource_->tableViewNumberOfRowsInSection(*this, s)));
  }
  updateContentSize();
}

void TableView::dropCells() {
  cells_.clear();
  for (auto& cell : cellsInSight_) {
    // A cell that has since been given another superview is left where it is.
    if (cell->superview() == this) cell->removeFromSuperview();
  }
  cellsInSight_.clear();
  setNeedsLayout();
}

void TableView::updateContentSize() {
  // The titles come first because sectionTop() below reads them through headerHeight(); the size
  // would otherwise be worked out from the old headers.
  headerTitles_.clear();
  for (int s = 0; dataSource_ && s < static_cast<int>(rowCounts_.size()); ++s) {
    headerTitles_.push_back(dataSource_->tableViewTitleForHeaderInSection(*this, s));
  }
  setContentSize({bounds().width(), sectionTop(static_cast<int>(rowCounts_.size()))});
}

double TableView::headerHeight(int section) const {
  bool titled = section >= 0 && section < static_cast<int>(headerTitles_.size()) && !headerTitles_[section].empty();
  return titled ? kSectionHeaderHeight : 0;
}

// Sums the sections before this one. With 3 rows under a title and then 2 rows without one, at the
// default row height, section 1 begins at 24 + 3 * 44 = 156. Passing the number of sections gives
// the height of the whole content, here 156 + 88 = 244. It does not load the counts, so callers
// that may run first call ensureLoaded().
double TableView::sectionTop(int section) const {
  double top = 0;
  for (int s = 0; s < section && s < static_cast<int>(rowCounts_.size()); ++s)
    top += headerHeight(s) + rowCounts_[s] * rowHeight_;
  return top;
}

Rect TableView::rectForHeaderInSection(int section) {
  ensureLoaded();
  return Rect(0, sectionTop(section), bounds().width(), headerHeight(section));
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // The row height is a divisor below, so zero must not get past this line.
  if (!dataSource_ || rowHeight_ <= 0) return;
  Rect sight = bounds();
  std::vector<std::shared_ptr<TableViewCell>> shown;
  for (int s = 0; s < numberOfSections(); ++s) {
    double rowsTop = sectionTop(s) + headerHeight(s);
    // With 44 high rows from 0 and a sight of 100 to 540, first is 2 (100 / 44 = 2.27) and last is
    // 13 (12.27 rounded up), one row past the edge. A section wholly above the sight gets a first
    // beyond its last row, and the loop does not run.
    int first = std::max(0, static_cast<int>((sight.minY() - rowsTop) / rowHeight_));
    int last = std::min(rowCounts_[s] - 1, static_cast<int>(std::ceil((sight.maxY() - rowsTop) / rowHeight_)));
    for (int row = first; row <= last; ++row) {
      auto cell = cellForRowAtIndexPath({s, row});
      if (!cell) continue;
      cell->setFrame(rectForRowAtIndexPath({s, row}));
      if (cell->superview() != this) insertSubviewAtIndex(cell, 0);
      shown.push_back(cell);
    }
  }
  // Old cells are taken out after the new list is complete, so a cell that stays in sight is not
  // removed and added again. One that leaves remains in cells_ and comes back with its state.
  for (auto& cell : cellsInSight_) {
    bool still = std::find(shown.begin(), shown.end(), cell) != shown.end();
    if (!still && cell->superview() == this) cell->removeFromSuperview();
  }
  cellsInSight_ = std::move(shown);
}

void TableView::draw(Canvas& canvas) const {
  Color background = backgroundColor();
  // A fully transparent background stands for "not set" and gets the colour of the table's style.
  if (background.alpha <= 0) background = style_ == TableViewStyle::Grouped ? look::kGroupedBackground : look::kWhite;
  canvas.fillRect(bounds(), background);
  for (int s = 0; s < static_cast<int>(headerTitles_.size()); ++s) {
    if (headerTitles_[s].empty()) continue;
    Rect header(0, sectionTop(s), bounds().width(), kSectionHeaderHeight);
    if (!canvas.meetsClip(header)) continue;
    canvas.fillRect(header, look::kGroupedBackground);
    canvas.drawText(headerTitles_[s], Rect(10, header.minY(), header.width() - 20, header.height()),
                    {Font::boldSystemFontOfSize(15), look::legibleOn(look::kSecondaryText, look::kGroupedBackground)});
  }
}

int TableView::numberOfSections() {
  ensureLoaded();
  return static_cast<int>(rowCounts_.size());
}

// A section out of range has zero rows, which is how valid() refuses a bad section without a check
// of its own.
int TableView::numberOfRowsInSection(int section) {
  ensureLoaded();
  return section >= 0 && section < numberOfSections() ? rowCounts_[section] : 0;
}

bool TableView::valid(IndexPath ip) { return ip.row >= 0 && ip.row < numberOfRowsInSection(ip.section); }

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath ip) {
  if (!valid(ip) || !dataSource_) return nullptr;
  // This makes an empty entry for a new row. If the data source has no cell, the entry is erased,
  // so cells_ holds no null pointers for setEditing() and setCellSelected() to trip on, and the
  // next request asks again.
  auto& cell = cells_[ip];
  if (!cell) {
    cell = dataSource_->tableViewCellForRowAtIndexPath(*this, ip);
    if (!cell) {
      cells_.erase(ip);
      return nullptr;
    }
    cell->setFrame(rectForRowAtIndexPath(ip));
    // A new cell catches up with the table here: editing mode and selection may have changed
    // before it existed. The editing style is asked for once and stays until the cell is dropped.
    cell->setEditingStyle(delegate_ ? delegate_->tableViewEditingStyleForRowAtIndexPath(*this, ip)
                                    : TableViewCellEditingStyle::Delete);
    cell->setEditing(editing_);
    cell->setSelected(selected_.count(ip) > 0);
  }
  return cell;
}

// Plain arithmetic with no check of the row: under a titled first section, row 2 begins at 24 + 2
// * 44 = 112.
Rect TableView::rectForRowAtIndexPath(IndexPath ip) {
  ensureLoaded();
  double top = sectionTop(ip.section) + headerHeight(ip.section);
  return Rect(0, top + ip.row * rowHeight_, bounds().width(), rowHeight_);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
  if (p.y < 0 || p.x < 0 || p.x >= bounds().width() || rowHeight_ <= 0) return std::nullopt;
  for (int s = 0; s < numberOfSections(); ++s) {
    double rowsTop = sectionTop(s) + headerHeight(s);
    if (p.y < rowsTop) return std::nullopt;  // on the section's header
    // With a title on the first section, y = 100 gives (100 - 24) / 44 = 1.7, so row 1. A point
    // below the last section's rows falls out of the loop.
    if (p.y < rowsTop + rowCounts_[s] * rowHeight_) return IndexPath{s, static_cast<int>((p.y - rowsTop) / rowHeight_)};
  }
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  // The set is ordered by section and then row, so this is the topmost selected row.
  return *selected_.begin();
}

void TableView::setCellSelected(IndexPath ip, bool selected) {
  if (selected) {
    selected_.insert(ip);
  } else {
    selected_.erase(ip);
  }
  // A row without a cell is still recorded in selected_; its cell picks that up when it is made.
  if (auto it = cells_.find(ip); it != cells_.end()) it->second->setSelected(selected);
}

void TableView::selectRowAtIndexPath(IndexPath ip, bool) {
  if (!valid(ip)) return;
  // Loops over a copy because setCellSelected() erases from selected_, which would invalidate the
  // iterator.
  for (auto other : std::set<IndexPath>(selected_)) setCellSelected(other, false);
  setCellSelected(ip, true);
}

void TableView::setEditing(bool editing, bool) {
  if (editing_ == editing) return;
  editing_ = editing;
  for (auto other : std::set<IndexPath>(selected_)) setCellSelected(other, false);
  for (auto& [ip, cell] : cells_) cell->setEditing(editing);
}

void TableView::beginUpdates() {
  // The counts have to be in hand before the caller changes its data, since commitUpdates()
  // measures the change against them.
  ensureLoaded();
  ++updateDepth_;
}

bool TableView::endUpdates() {
  if (updateDepth_ == 0) return true;
  // An inner end answers true without checking anything; the outermost one carries the verdict. A
  // lone deleteRowsAtIndexPaths() takes the depth from 0 to 1 and back, so it commits at once.
  if (--updateDepth_ > 0) return true;
  return commitUpdates();
}

bool TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
  beginUpdates();
  for (auto ip : rows) {
    bool duplicate = std::find(pendingDeletes_.begin(), pendingDeletes_.end(), ip) != pendingDeletes_.end();
    // Deleted rows are named by their positions before the update, so they can be checked now; the
    // verdict waits for commitUpdates(). Inserted rows are named by their positions afterwards and
    // are checked there.
    if (!valid(ip) || duplicate) updateInvalid_ = true;
    pendingDeletes_.push_back(ip);
  }
  return endUpdates();
}

bool TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation) {
  beginUpdates();
  pendingInserts_.insert(pendingInserts_.end(), rows.begin(), rows.end());
  return endUpdates();
}

bool TableView::commitUpdates() {
  // The queues are emptied up front, so a refused update leaves nothing behind for the next one.
  auto deletes = std::exchange(pendingDeletes_, {});
  auto inserts = std::exchange(pendingInserts_, {});
  bool invalid = std::exchange(updateInvalid_, false);
  if (deletes.empty() && inserts.empty()) return true;

  std::vector<int> after;
  int sections = dataSource_ ? std::max(0, dataSource_->numberOfSectionsInTableView(*this)) : 0;
  for (int s = 0; s < sections; ++s)
    after.push_back(std::max(0, dataSource_->tableViewNumberOfRowsInSection(*this, s)));

  std::string error;
  if (invalid) {
    error = "Invalid update: a deleted row is not in the table or is deleted twice";
  } else if (after.size() != rowCounts_.size()) {
    error =
        text::format("Invalid update: invalid number of sections (%zu), expected %zu", after.size(), rowCounts_.size());
  } else {
    for (int s = 0; s < sections && error.empty(); ++s) {
      auto inSection = [s](const IndexPath& ip) { return ip.section == s; };
      int deleted = static_cast<int>(std::count_if(deletes.begin(), deletes.end(), inSection));
      int inserted = static_cast<int>(std::count_if(inserts.begin(), inserts.end(), inSection));
      // With 5 rows, 2 deleted and 1 inserted, the data source must now report 4, and an inserted
      // row must lie in 0 to 3.
      int expected = rowCounts_[s] - deleted + inserted;
      bool insertOutOfRange = std::any_of(inserts.begin(), inserts.end(), [&](const IndexPath& ip) {
        return ip.section == s && (ip.row < 0 || ip.row >= expected);
      });
      if (after[s] != expected || insertOutOfRange) {
        error = text::format(
            "Invalid update: invalid number of rows in section %d. The number of rows contained in an existing section "
            "after the update (%d) must be equal to the number of rows contained in that section before the update "
            "(%d), plus or minus the number of rows inserted or deleted from that section (%d inserted, %d deleted).",
            s, after[s], rowCounts_[s], inserted, deleted);
      }
    }
  }
  if (!error.empty()) {
    lastUpdateError_ = error;
    logError("table view: " + error);
    return false;
  }
  lastUpdateError_.clear();
  rowCounts_ = after;
  dropCells();
  // The selected paths named old positions. They are let go without telling the delegate.
  for (auto other : std::set<IndexPath>(selected_)) setCellSelected(other, false);
  updateContentSize();
  return true;
}

bool TableView::userSelectRowAtIndexPath(IndexPath ip) {
  if (!valid(ip) || (editing_ && !allowsSelectionDuringEditing_)) return false;
  // One row at a time: choosing a row lets go of the one chosen before.
  for (auto other : std::set<IndexPath>(selected_)) {
    // Choosing the selected row again keeps it and still reaches tableViewDidSelectRowAtIndexPath
    // below.
    if (other == ip) continue;
    setCellSelected(other, false);
    if (delegate_) delegate_->tableViewDidDeselectRowAtIndexPath(*this, other);
  }
  setCellSelected(ip, true);
  if (delegate_) delegate_->tableViewDidSelectRowAtIndexPath(*this, ip);
  return true;
}

bool TableView::userTapAccessoryButtonForRowWithIndexPath(IndexPath ip) {
  auto cell = cellForRowAtIndexPath(ip);
  if (!cell || cell->accessoryType() != TableViewCellAccessoryType::DetailDisclosureButton) return false;
  if (delegate_) delegate_->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, ip);
  return true;
}

bool TableView::canDeleteRowAtIndexPath(IndexPath ip) {
  if (!valid(ip) || !dataSource_ || !dataSource_->tableViewCanEditRowAtIndexPath(*this, ip)) return false;
  auto style =
      delegate_ ? delegate_->tableViewEditingStyleForRowAtIndexPath(*this, ip) : TableViewCellEditingStyle::Delete;
  return style == TableViewCellEditingStyle::Delete;
}

bool TableView::userDeleteRowAtIndexPath(IndexPath ip) {
  if (!canDeleteRowAtIndexPath(ip)) return false;
  // The table changes no rows itself: the data source removes its item and then reports it with
  // deleteRowsAtIndexPaths(). The answer true means that it was asked.
  dataSource_->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Delete, ip);
  return true;
}

bool TableView::keyDown(const std::string& key, KeyModifiers) {
  if (!editing_ || (key != "Delete" && key != "Backspace") || selected_.size() != 1) return false;
  return userDeleteRowAtIndexPath(*selected_.begin());
}

bool TableView::userMoveRowAtIndexPathToIndexPath(IndexPath from, IndexPath to) {
  if (!editing_ || !valid(from) || !dataSource_ || !dataSource_->tableViewCanMoveRowAtIndexPath(*this, from))
    return false;
  // Within one section the moved row leaves its place first, so 5 rows accept targets 0 to 4;
  // another section with 5 rows accepts 0 to 5, where 5 appends.
  int targetRows = numberOfRowsInSection(to.section) - (from.section == to.section ? 1 : 0);
  if (to.section < 0 || to.section >= numberOfSections() || to.row < 0 || to.row > targetRows) return false;
  if (from == to) return true;
  // The table has already moved the row when it tells the data source.
  --rowCounts_[from.section];
  ++rowCounts_[to.section];
  // The content size stays as it is, since one section loses the row height that the other gains.
  dropCells();
  selected_.clear();
  dataSource_->tableViewMoveRowAtIndexPathToIndexPath(*this, from, to);
  return true;
}

}  // namespace platform
