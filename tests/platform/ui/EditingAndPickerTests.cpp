// What a person does with tables in editing mode and with pickers, through the window's input:
// the red disc shows Delete, Delete (the button or the key) deletes through the data source; a
// picker draws its rows and is chosen from by a click, the wheel or the arrow keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/PickerView.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowInput.h"
#include "tests/support/TapAt.h"

namespace platform {
namespace {

class Rows : public TableViewDataSource {
 public:
  std::vector<std::string> names{"one", "two", "three"};
  int tableViewNumberOfRowsInSection(TableView&, int) override { return static_cast<int>(names.size()); }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath ip) override {
    auto cell = std::make_shared<TableViewCell>();
    cell->textLabel()->setText(names[ip.row]);
    return cell;
  }
  void tableViewCommitEditingStyleForRowAtIndexPath(TableView& table, TableViewCellEditingStyle,
                                                    IndexPath ip) override {
    names.erase(names.begin() + ip.row);
    table.deleteRowsAtIndexPaths({ip}, TableViewRowAnimation::Fade);
  }
};

class EditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table->setDataSource(&rows);
    table->setAllowsSelectionDuringEditing(true);
    window->addSubview(table);
    window->makeKeyAndVisible();
    table->setEditing(true);
    window->layoutIfNeeded();
  }
  // The cell of `row` as the window shows it, laid out after any change.
  TableViewCell& cell(int row) {
    window->layoutIfNeeded();
    return *table->cellForRowAtIndexPath(IndexPath::forRow(row));
  }

  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
  Rows rows;
  WindowInput input{window.get()};
};

TEST_F(EditingTest, TheDiscShowsDeleteAndDeleteDeletesTheRow) {
  TableViewCell& second = cell(1);
  ASSERT_TRUE(
      testsupport::tapOn(second, Point{second.editingControlRect().midX(), second.editingControlRect().midY()}));
  EXPECT_TRUE(second.isShowingDeleteConfirmation());
  EXPECT_EQ(rows.names.size(), 3u);  // only shown, not yet deleted
  Rect button = second.deleteButtonRect();
  ASSERT_TRUE(testsupport::tapOn(second, Point{button.midX(), button.midY()}));
  EXPECT_EQ(rows.names, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);
}

TEST_F(EditingTest, ASecondTouchOnTheDiscHidesDeleteAndATouchElsewhereSelects) {
  TableViewCell& first = cell(0);
  Point disc{first.editingControlRect().midX(), first.editingControlRect().midY()};
  ASSERT_TRUE(testsupport::tapOn(first, disc));
  ASSERT_TRUE(testsupport::tapOn(first, disc));
  EXPECT_FALSE(first.isShowingDeleteConfirmation());
  ASSERT_TRUE(testsupport::tapOn(first));
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{IndexPath::forRow(0)}));
  EXPECT_EQ(rows.names.size(), 3u);
}

TEST_F(EditingTest, TheDeleteKeyDeletesTheSelectedRowOnlyWhileEditing) {
  ASSERT_TRUE(testsupport::tapOn(cell(2)));
  input.keyDown("Backspace");
  EXPECT_EQ(rows.names, (std::vector<std::string>{"one", "two"}));
  input.keyDown("Delete");  // nothing is selected any more
  EXPECT_EQ(rows.names.size(), 2u);

  table->setEditing(false);
  ASSERT_TRUE(testsupport::tapOn(cell(0)));
  input.keyDown("Delete");
  EXPECT_EQ(rows.names.size(), 2u);
}

class Zones : public PickerViewDataSource, public PickerViewDelegate {
 public:
  std::vector<int> chosen;
  int numberOfComponentsInPickerView(PickerView&) override { return 1; }
  int pickerViewNumberOfRowsInComponent(PickerView&, int) override { return 28; }
  std::string pickerViewTitleForRowForComponent(PickerView&, int row, int) override {
    return "GMT+" + std::to_string(row);
  }
  void pickerViewDidSelectRowInComponent(PickerView&, int row, int) override { chosen.push_back(row); }
};

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picker->setDataSource(&zones);
    picker->setDelegate(&zones);
    picker->selectRow(5, 0);
    window->setBackgroundColor(Color::black());
    window->addSubview(picker);
    window->makeKeyAndVisible();
  }
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  std::shared_ptr<PickerView> picker = std::make_shared<PickerView>(Rect(20, 120, 250, 150));
  Zones zones;
  WindowInput input{window.get()};
};

TEST_F(PickerTest, ItDrawsItsRowsOverWhatIsBehindIt) {
  ScreenRenderer renderer({320, 480}, 1);
  renderer.update(window.get());
  // An opaque panel where the window behind is black, and dark text in the selected row.
  auto corner = renderer.pixelAt(30, 130);
  EXPECT_GT(corner.red, 200);
  Rect selected = *picker->rectOfRow(5, 0);
  bool text = false;
  for (int x = 20 + static_cast<int>(selected.minX()); x < 20 + selected.maxX(); ++x) {
    auto p = renderer.pixelAt(x, 120 + static_cast<int>(selected.midY()));
    text = text || p.red < 80;
  }
  EXPECT_TRUE(text);
}

TEST_F(PickerTest, AClickOnARowChoosesIt) {
  Rect below = *picker->rectOfRow(6, 0);
  ASSERT_TRUE(testsupport::tapOn(*picker, Point{below.midX(), below.midY()}));
  EXPECT_EQ(picker->selectedRowInComponent(0), 6);
  EXPECT_EQ(zones.chosen, (std::vector<int>{6}));
  // The selected row is drawn in the middle again: a click there changes nothing.
  ASSERT_TRUE(testsupport::tapOn(*picker));
  EXPECT_EQ(zones.chosen, (std::vector<int>{6}));
}

TEST_F(PickerTest, TheWheelAndTheArrowKeysStepOneRowAtATime) {
  Point centre = testsupport::drawnPoint(*picker);
  input.wheel(centre, 0, -2);  // two notches towards the user: the rows below
  EXPECT_EQ(picker->selectedRowInComponent(0), 7);
  input.wheel(centre, 0, 1);
  EXPECT_EQ(picker->selectedRowInComponent(0), 6);
  ASSERT_TRUE(testsupport::tapOn(*picker));
  input.keyDown("ArrowUp");
  input.keyDown("ArrowUp");
  EXPECT_EQ(picker->selectedRowInComponent(0), 4);
  EXPECT_EQ(zones.chosen, (std::vector<int>{7, 6, 5, 4}));
  // At the first row it stays.
  picker->selectRow(0, 0);
  input.keyDown("ArrowUp");
  EXPECT_EQ(picker->selectedRowInComponent(0), 0);
}

}  // namespace
}  // namespace platform
