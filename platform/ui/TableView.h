#pragma once
// A table view: sections of rows from its data source, cells made on demand and kept until the
// next reload or update, selection of one row (while editing too where allowed), the delete
// gesture and reordering while editing, and batch updates. An update that deletes or inserts
// rows is checked as the platform checks it: afterwards each section's count from the data
// source must equal its count before, less the deleted rows, plus the inserted ones; otherwise
// the update is refused, the table keeps its rows, and lastUpdateError() says why.
//
// A section with a header title has a header above its rows. The cells of the rows in sight
// (at the content offset) are the table's subviews, placed when the table lays itself out.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/DesktopInput.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace platform {

class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView&) { return 1; }
  virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
  // Empty: the section has no header.
  virtual std::string tableViewTitleForHeaderInSection(TableView&, int /*section*/) { return {}; }
  // May answer nullptr (no cell for that row).
  virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath) = 0;
  virtual bool tableViewCanEditRowAtIndexPath(TableView&, IndexPath) { return true; }
  virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView&, TableViewCellEditingStyle, IndexPath) {}
  virtual bool tableViewCanMoveRowAtIndexPath(TableView&, IndexPath) { return false; }
  virtual void tableViewMoveRowAtIndexPathToIndexPath(TableView&, IndexPath, IndexPath) {}
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual void tableViewDidSelectRowAtIndexPath(TableView&, IndexPath) {}
  virtual void tableViewDidDeselectRowAtIndexPath(TableView&, IndexPath) {}
  virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView&, IndexPath) {}
  virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&, IndexPath) {
    return TableViewCellEditingStyle::Delete;
  }
};

class TableView : public ScrollView, public DesktopKeyInput {
 public:
  static constexpr double kDefaultRowHeight = 44;
  static constexpr double kSectionHeaderHeight = 24;

  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain)
      : ScrollView(frame), style_(style) {}

  TableViewStyle style() const { return style_; }
  TableViewDataSource* dataSource() const { return dataSource_; }
  void setDataSource(TableViewDataSource* dataSource) {
    dataSource_ = dataSource;
    setNeedsLayout();
  }
  TableViewDelegate* delegate() const { return delegate_; }
  void setDelegate(TableViewDelegate* delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(delegate);
  }
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) {
    rowHeight_ = height;
    dropCells();
  }

  // Asks the data source for every count again and drops cells and selection.
  void reloadData();
  int numberOfSections();
  int numberOfRowsInSection(int section);
  // The row's cell (made by the data source on first request), or nullptr past the rows.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath indexPath);
  Rect rectForRowAtIndexPath(IndexPath indexPath);
  // The section's header rectangle (zero height without a title).
  Rect rectForHeaderInSection(int section);
  // The row under `p` (table coordinates), or nullopt.
  std::optional<IndexPath> indexPathForRowAtPoint(Point p);

  // Selection.
  void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }
  // Programmatic selection: no delegate calls. Rows past the table are ignored.
  void selectRowAtIndexPath(IndexPath indexPath, bool animated = false);

  // Editing; a change of mode clears the selection.
  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated = false);

  // Batch updates.
  void beginUpdates();
  bool endUpdates();
  bool deleteRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
  bool insertRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
  const std::string& lastUpdateError() const { return lastUpdateError_; }

  // The user's actions. Each answers whether the table let it happen.
  bool userSelectRowAtIndexPath(IndexPath indexPath);
  bool userTapAccessoryButtonForRowWithIndexPath(IndexPath indexPath);
  // The delete gesture (swipe, or the delete control while editing).
  bool canDeleteRowAtIndexPath(IndexPath indexPath);
  bool userDeleteRowAtIndexPath(IndexPath indexPath);
  // A drag of the reorder control while editing.
  bool userMoveRowAtIndexPathToIndexPath(IndexPath from, IndexPath to);

  // A desktop keyboard while editing (a touch on a row makes the table first responder then):
  // Delete or Backspace deletes the selected row as its Delete button does.
  bool canBecomeFirstResponder() const override { return editing_; }
  bool keyDown(const std::string& key, KeyModifiers modifiers) override;
  void typeText(const std::string&) override {}

  // Places the cells of the rows in sight.
  void layoutSubviews() override;
  // The background and the section headers.
  void draw(Canvas& canvas) const override;

 private:
  void ensureLoaded();
  // Forgets the cells; the rows in sight get theirs again at the next layout.
  void dropCells();
  // Where a section begins (its header first), in content coordinates.
  double sectionTop(int section) const;
  double headerHeight(int section) const;
  bool valid(IndexPath indexPath);
  bool commitUpdates();
  void updateContentSize();
  void setCellSelected(IndexPath indexPath, bool selected);

  TableViewStyle style_;
  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* delegate_ = nullptr;
  double rowHeight_ = kDefaultRowHeight;
  bool loaded_ = false;
  std::vector<int> rowCounts_;
  std::vector<std::string> headerTitles_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> cells_;
  std::vector<std::shared_ptr<TableViewCell>> cellsInSight_;
  std::set<IndexPath> selected_;
  bool allowsSelectionDuringEditing_ = false;
  bool editing_ = false;
  int updateDepth_ = 0;
  std::vector<IndexPath> pendingDeletes_, pendingInserts_;
  bool updateInvalid_ = false;
  std::string lastUpdateError_;
};

}  // namespace platform
