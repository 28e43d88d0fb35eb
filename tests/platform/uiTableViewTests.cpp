// The table view's batch-update check, selection and editing rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/TableView.h"

namespace platform {
namespace {

// Rows are the strings of `rows`; `nextCounts` changes what the data source answers.
class ArraySource : public TableViewDataSource {
 public:
  // Gives the same answer for whatever section is asked. Tests change `count` after the first
  // reload to play a data source that did, or did not, follow an update.
  int tableViewNumberOfRowsInSection(TableView&, int) override { return count; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath ip) override {
    ++cellsMade;
    auto cell = std::make_shared<TableViewCell>();
    cell->textLabel()->setText("row " + std::to_string(ip.row));
    return cell;
  }
  bool tableViewCanMoveRowAtIndexPath(TableView&, IndexPath) override { return true; }
  // Notes the row numbers and leaves `count` alone, so a move never changes the table's size.
  void tableViewMoveRowAtIndexPathToIndexPath(TableView&, IndexPath from, IndexPath to) override {
    moves.push_back({from.row, to.row});
  }
  int count = 5;
  int cellsMade = 0;
  std::vector<std::pair<int, int>> moves;
};

// One batch of changes against a table of 5 rows. For an accepted case, countAfter is 5 - deleted
// + inserted: DeleteAndInsert gives 5 - 1 + 1 = 5.
struct UpdateCase {
  const char* name;
  // Rows 0 to 4 exist before the update, so 5 is already out of range here.
  std::vector<int> deleted;
  // An insertion may also go right behind the last row: 5 is accepted when the count grows to 6.
  std::vector<int> inserted;
  int countAfter;  // what the data source answers after the update
  // The expected result of endUpdates. False also means that the old count and the old cells stay
  // and that an error text is set.
  bool accepted;
};

class TableUpdateTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(TableUpdateTest, AcceptsOnlyCountsThatMatchTheUpdate) {
  const auto& c = GetParam();
  ArraySource source;
  TableView table(Rect(0, 0, 320, 480));
  table.setDataSource(&source);
  // The table takes its count of 5 here. The update is measured against that count, so this must
  // run before `source.count` changes.
  table.reloadData();
  // Row 0 is the witness: comparing this cell with the one found at the end shows whether the
  // table made its cells again.
  auto before = table.cellForRowAtIndexPath(IndexPath::forRow(0));

  // The data source changes before the batch ends, since endUpdates compares its new answer with
  // the announced changes.
  source.count = c.countAfter;
  std::vector<IndexPath> deleted, inserted;
  for (int r : c.deleted) deleted.push_back(IndexPath::forRow(r));
  for (int r : c.inserted) inserted.push_back(IndexPath::forRow(r));
  table.beginUpdates();
  // The results of these two calls are not looked at, because inside a batch the verdict comes
  // from endUpdates. Cases that only insert still pass an empty list here.
  table.deleteRowsAtIndexPaths(deleted, TableViewRowAnimation::Fade);
  table.insertRowsAtIndexPaths(inserted, TableViewRowAnimation::Fade);
  EXPECT_EQ(table.endUpdates(), c.accepted);

  // After a refusal the table keeps 5 even though the source already answers otherwise: in
  // DeleteTwoSourceDroppedOne the source says 4 and the table still says 5.
  EXPECT_EQ(table.numberOfRowsInSection(0), c.accepted ? c.countAfter : 5);
  EXPECT_EQ(table.lastUpdateError().empty(), c.accepted);
  // An accepted change makes the cells again; a refused one keeps them.
  bool changed = c.accepted && (!c.deleted.empty() || !c.inserted.empty());
  // NothingChanged is accepted yet must keep its cell, which is why acceptance alone does not
  // decide `changed`.
  EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath::forRow(0)) == before, !changed);
}

// Three refused cases have counts that add up and fail on their row numbers instead:
// DeletePastTheRows (5 - 1 = 4, but the last row is 4), DeleteTheSameRowTwice (5 - 2 = 3, but row
// 1 can go only once) and InsertPastTheEnd (5 + 1 = 6, but row 7 would leave a gap).
const UpdateCase kUpdateCases[] = {
    {"DeleteOne", {2}, {}, 4, true},
    {"DeleteOneButSourceKeptIt", {2}, {}, 5, false},
    {"DeleteTwo", {0, 4}, {}, 3, true},
    {"DeleteTwoSourceDroppedOne", {0, 4}, {}, 4, false},
    {"InsertOne", {}, {5}, 6, true},
    {"InsertOneSourceUnchanged", {}, {0}, 5, false},
    {"DeleteAndInsert", {1}, {3}, 5, true},
    {"DeletePastTheRows", {5}, {}, 4, false},
    {"DeleteTheSameRowTwice", {1, 1}, {}, 3, false},
    {"InsertPastTheEnd", {}, {7}, 6, false},
    {"NothingChanged", {}, {}, 5, true},
};

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TableUpdateTest, ::testing::ValuesIn(kUpdateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableViewTest, AnUpdateOutsideBeginAndEndIsCheckedAtOnce) {
  ArraySource source;
  TableView table;
  table.setDataSource(&source);
  table.reloadData();
  // The source still answers 5 where 5 - 1 = 4 is due, so the call itself reports the refusal.
  EXPECT_FALSE(table.deleteRowsAtIndexPaths({IndexPath::forRow(0)}, TableViewRowAnimation::Fade));
  source.count = 4;
  // The same deletion passes now. The refused attempt left nothing behind: the table counts from 5
  // again, not from 4.
  EXPECT_TRUE(table.deleteRowsAtIndexPaths({IndexPath::forRow(0)}, TableViewRowAnimation::Fade));
  EXPECT_EQ(table.numberOfRowsInSection(0), 4);
}

TEST(TableViewTest, NestedUpdatesAreCheckedOnceAtTheOuterEnd) {
  ArraySource source;
  TableView table;
  table.setDataSource(&source);
  table.reloadData();
  table.beginUpdates();
  table.beginUpdates();
  // Queued in the inner batch. The source still answers 5 at this point, so a check at the inner
  // end would refuse it.
  table.deleteRowsAtIndexPaths({IndexPath::forRow(0)}, TableViewRowAnimation::Fade);
  EXPECT_TRUE(table.endUpdates());  // inner end: nothing checked yet
  EXPECT_EQ(table.numberOfRowsInSection(0), 5);
  // Changing the source this late is enough, because the count is compared at the outer end.
  source.count = 4;
  EXPECT_TRUE(table.endUpdates());
  EXPECT_EQ(table.numberOfRowsInSection(0), 4);
}

TEST(TableViewTest, SelectionFollowsTheModeSettings) {
  ArraySource source;
  TableView table;
  table.setDataSource(&source);
  table.reloadData();
  EXPECT_TRUE(table.userSelectRowAtIndexPath(IndexPath::forRow(1)));
  // Selecting a second row replaces the first, so the list below holds row 3 alone.
  EXPECT_TRUE(table.userSelectRowAtIndexPath(IndexPath::forRow(3)));
  EXPECT_EQ(table.indexPathsForSelectedRows(), std::vector<IndexPath>{IndexPath::forRow(3)});
  EXPECT_FALSE(table.userSelectRowAtIndexPath(IndexPath::forRow(9)));

  table.setEditing(true);
  // Entering edit mode dropped the selection of row 3.
  EXPECT_FALSE(table.indexPathForSelectedRow().has_value());
  EXPECT_FALSE(table.userSelectRowAtIndexPath(IndexPath::forRow(1)));  // not allowed while editing
  table.setAllowsSelectionDuringEditing(true);
  EXPECT_TRUE(table.userSelectRowAtIndexPath(IndexPath::forRow(1)));
  EXPECT_TRUE(table.userSelectRowAtIndexPath(IndexPath::forRow(2)));
  EXPECT_EQ(table.indexPathsForSelectedRows(), std::vector<IndexPath>{IndexPath::forRow(2)});
  // The cells' own flags must agree with the table's list: row 2 is marked, and row 1 lost its
  // mark when row 2 was chosen.
  EXPECT_TRUE(table.cellForRowAtIndexPath(IndexPath::forRow(2))->isSelected());
  EXPECT_FALSE(table.cellForRowAtIndexPath(IndexPath::forRow(1))->isSelected());
}

TEST(TableViewTest, ReorderingNeedsEditModeAndAPlaceInTheTable) {
  ArraySource source;
  TableView table;
  table.setDataSource(&source);
  table.reloadData();
  // Refused although the data source allows moves for every row: edit mode is a condition of its
  // own.
  EXPECT_FALSE(table.userMoveRowAtIndexPathToIndexPath(IndexPath::forRow(0), IndexPath::forRow(2)));
  table.setEditing(true);
  // A move keeps the count at 5, so the last possible target is row 4, unlike an insertion, which
  // may name row 5.
  EXPECT_FALSE(table.userMoveRowAtIndexPathToIndexPath(IndexPath::forRow(0), IndexPath::forRow(5)));
  EXPECT_TRUE(table.userMoveRowAtIndexPathToIndexPath(IndexPath::forRow(0), IndexPath::forRow(4)));
  // The two refused moves never reached the data source.
  EXPECT_EQ(source.moves, (std::vector<std::pair<int, int>>{{0, 4}}));
}

// Rows whose editing style is none show no delete control while editing; the others do.
TEST(TableViewTest, EditingMovesOnlyRowsThatHaveAnEditingControl) {
  struct NoDeleteOnOddRows : TableViewDelegate {
    // Rows 1 and 3 get None; rows 0, 2 and 4 get Delete. The test compares row 1 with row 0.
    TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&, IndexPath ip) override {
      return ip.row % 2 ? TableViewCellEditingStyle::None : TableViewCellEditingStyle::Delete;
    }
  } delegate;
  ArraySource source;
  TableView table(Rect(0, 0, 320, 480));
  table.setDataSource(&source);
  table.setDelegate(&delegate);
  table.setEditing(true);
  table.reloadData();
  auto plain = table.cellForRowAtIndexPath(IndexPath::forRow(1));
  auto deletable = table.cellForRowAtIndexPath(IndexPath::forRow(0));
  // Laid out by hand, so that the label frames are up to date before they are compared.
  plain->layoutSubviews();
  deletable->layoutSubviews();
  EXPECT_EQ(plain->editingStyle(), TableViewCellEditingStyle::None);
  EXPECT_EQ(deletable->editingStyle(), TableViewCellEditingStyle::Delete);
  // The delete control takes room at the left and pushes the label of row 0 to the right.
  EXPECT_LT(plain->textLabel()->frame().minX(), deletable->textLabel()->frame().minX());
}

TEST(TableViewTest, RowsMapToPointsAndBack) {
  ArraySource source;
  TableView table(Rect(0, 0, 320, 480));
  table.setDataSource(&source);
  table.setRowHeight(100);
  table.reloadData();
  // Five rows of 100 points make a height of 500; the width is the table's own.
  EXPECT_EQ(table.contentSize(), (Size{320, 500}));
  // Row 2 covers y 200 to 300. The bottom edge is exclusive, so y 500 below belongs to no row.
  EXPECT_EQ(table.indexPathForRowAtPoint({10, 250}), IndexPath::forRow(2));
  EXPECT_FALSE(table.indexPathForRowAtPoint({10, 500}).has_value());
  table.setContentOffset({0, 300});
  // The strip at y 0 to 1 lies above the visible part, which starts at 300. Although animation is
  // asked for, the offset already reads 0 when the call returns.
  table.scrollRectToVisible(Rect(0, 0, 1, 1), true);
  EXPECT_EQ(table.contentOffset(), (Point{0, 0}));
}

}  // namespace
}  // namespace platform
