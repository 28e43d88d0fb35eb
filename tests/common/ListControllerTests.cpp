// The list screen's flows: opening folders, edit mode with marked rows, rename and new folder
// through the text prompt, move, copy and upload through the folder-tree picker, delete,
// reorder, sign out, owner buttons, long presses and provider updates.
#include <gtest/gtest.h>

#include "common/TextPrompt.h"
#include "common/TreeViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/common/ListScreenFixture.h"

namespace tandor::testing {
namespace {

using platform::IndexPath;

// Works on a list screen set up by the base fixture, with providers that record the calls they
// receive as text. The tests act as a person would, through rows, buttons and pickers, then
// compare these records and what the screen shows.
class ListControllerTest : public ListScreenFixture {
 protected:
  // Documents with three files and a folder "Music" holding a local sub-folder.
  void makeDocuments() {
    // Built before docs, which takes it as a sub-folder below.
    music = std::make_shared<LocalProvider>(localFolderCapabilities(), "/docs/Music");
    music->name = "Music";
    music->addFile("song.mp3");
    docs = std::make_shared<LocalProvider>(localFolderCapabilities(), "/docs");
    docs->name = "Docs";
    // The order of adding fixes the rows the tests tap: the three files are rows 0 to 2 and the
    // Music folder added last is row 3.
    for (auto n : {"a.txt", "b.txt", "c.txt"}) docs->addFile(n);
    docs->addFolder("Music", music);
  }

  // On the tablet the picker sits in a popover of the list screen, on the phone it is presented by
  // the root screen. The result is nullptr when no picker is showing, so the tests also use it to
  // check that the picker has closed. The pointer does not own the picker and must not be kept
  // past its closing.
  TreeViewController* shownPicker(bool pad) const {
    if (pad) {
      // Visibility is checked as well, because the screen may still hold a popover that has
      // already been closed.
      if (!screen->tempPopover() || !screen->tempPopover()->isPopoverVisible()) return nullptr;
      return dynamic_cast<TreeViewController*>(screen->tempPopover()->contentViewController().get());
    }
    return dynamic_cast<TreeViewController*>(rootScreen->presentedViewController());
  }

  // Chooses the picker row with that name.
  void choose(TreeViewController& picker, const std::string& name) {
    const auto& rows = picker.treeData();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].name == name) {
        // Choosing a row can close the picker, so the function returns at once and touches neither
        // the picker nor its rows again.
        picker.treeList()->userSelectRowAtIndexPath(IndexPath::forRow(static_cast<int>(i)));
        return;
      }
    }
    // Records the failure without stopping the test, so a caller goes on with no row chosen.
    ADD_FAILURE() << "no picker row " << name;
  }

  // Kept by the fixture so that a test can read the recorded calls; makeDocuments replaces both,
  // which starts the records afresh.
  std::shared_ptr<LocalProvider> docs, music;
};

TEST_F(ListControllerTest, MovingThreeMarkedRowsCallsTheProviderForEachThenLeavesEditMode) {
  // The providers are made anew in each round, so the calls of the tablet round do not count in
  // the phone round.
  for (bool pad : {true, false}) {
    SCOPED_TRACE(pad ? "tablet" : "phone");
    makeDocuments();
    showList(pad, docs);
    screen->editSelected();
    // In edit mode a tap marks a row instead of opening it.
    for (int row : {0, 1, 2}) tapRow(row);
    int refreshesBefore = docs->refreshCount;

    button("Move")->press();
    auto* picker = shownPicker(pad);
    ASSERT_NE(picker, nullptr);
    choose(*picker, "Music");

    // One call per marked row, in rising order, with the row, the target folder and -1 in the
    // place where a reorder passes the new row.
    EXPECT_EQ(docs->calls,
              (std::vector<std::string>{"Docs: move 0 Music -1", "Docs: move 1 Music -1", "Docs: move 2 Music -1"}));
    EXPECT_FALSE(screen->isEditing());
    // Outside edit mode there is no set at all; an empty set means edit mode with nothing marked.
    EXPECT_FALSE(screen->batchSet().has_value());
    EXPECT_GT(docs->refreshCount, refreshesBefore);
    EXPECT_EQ(shownPicker(pad), nullptr);  // popover closed, or the picker dismissed itself
  }
}

namespace {
// Turns items into their titles, so that a failed comparison prints names instead of pointers. The
// pointers must not be null.
std::vector<std::string> titles(const std::vector<std::shared_ptr<ListItem>>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item->description());
  return out;
}
}  // namespace

// However edit mode ends, by Done or by going back a level, its marks end with it: outside edit
// mode there are no marked rows, and the next edit mode starts without any.
TEST_F(ListControllerTest, MarksDoNotOutliveEditMode) {
  struct Case {
    const char* name;
    bool inFolder;  // edit mode in the Music folder, left by going back to the root
  };
  for (const auto& c : {Case{"Done", false}, Case{"back a level", true}}) {
    SCOPED_TRACE(c.name);
    makeDocuments();
    showList(true, docs);
    // Opens the Music folder, so the tap on row 0 below marks song.mp3 rather than a.txt.
    if (c.inFolder) tapRow(3);
    screen->editSelected();
    tapRow(0);
    // Makes sure that a mark exists first; without one the checks for no marks would pass and
    // prove nothing.
    ASSERT_EQ(titles(screen->getSelectedItems()), std::vector<std::string>{c.inFolder ? "song.mp3" : "a.txt"});

    if (c.inFolder)
      screen->listNav()->popViewController(true);
    else
      button("[Done]")->press();
    EXPECT_FALSE(screen->isEditing());
    EXPECT_FALSE(screen->batchSet().has_value());
    EXPECT_TRUE(screen->getSelectedItems().empty());
    // Both ways out lead to the root list, so the same toolbar is expected in either case.
    EXPECT_EQ(toolbarText(), "New Folder|~|Manage");

    screen->editSelected();
    EXPECT_TRUE(screen->getSelectedItems().empty());
    // The cell is checked besides the set of marks, because a reused cell could still show an old
    // checkmark.
    EXPECT_EQ(screen->currentListTable()->cellForRowAtIndexPath(IndexPath::forRow(0))->editingAccessoryType(),
              platform::TableViewCellAccessoryType::None);
    button("[Done]")->press();
  }
}

TEST_F(ListControllerTest, CopyGoesToTheChosenFolderAndCancelChangesNothing) {
  makeDocuments();
  showList(true, docs);
  screen->editSelected();
  tapRow(2);
  button("Copy")->press();
  ASSERT_NE(shownPicker(true), nullptr);
  // Cancelling closes the picker but leaves edit mode and the mark on row 2 in place; the second
  // press of Copy relies on both.
  shownPicker(true)->cancelSelected();
  EXPECT_TRUE(docs->calls.empty());
  EXPECT_TRUE(screen->isEditing());
  EXPECT_EQ(shownPicker(true), nullptr);

  button("Copy")->press();
  // The picker's "Root" row stands for the top folder, so the provider is given itself, Docs, as
  // the target.
  choose(*shownPicker(true), "Root");
  EXPECT_EQ(docs->calls, std::vector<std::string>{"Docs: copy 2 Docs -1"});
}

TEST_F(ListControllerTest, CancellingThePickerOnThePhoneClosesItWithoutAnAnswer) {
  makeDocuments();
  showList(false, docs);
  screen->editSelected();
  tapRow(0);
  button("Move")->press();
  ASSERT_NE(shownPicker(false), nullptr);
  // On the phone the picker is presented by the root screen and has to be dismissed there, whereas
  // the tablet only closes a popover.
  shownPicker(false)->cancelSelected();
  EXPECT_EQ(shownPicker(false), nullptr);
  EXPECT_TRUE(docs->calls.empty());
  EXPECT_TRUE(screen->isEditing());
}

TEST_F(ListControllerTest, RenameActsOnTheSingleMarkedRowNotTheRowTappedLast) {
  for (bool pad : {true, false}) {
    SCOPED_TRACE(pad ? "tablet" : "phone");
    makeDocuments();
    showList(pad, docs);
    screen->editSelected();
    tapRow(2);
    tapRow(0);
    tapRow(0);  // row 0 unmarked again: only row 2 stays marked, row 0 was tapped last
    // The set must be right before Rename is pressed; otherwise a wrong row in the call could come
    // from the marking and not from the rename.
    ASSERT_EQ(screen->batchSet(), std::set<int>{2});

    button("Rename")->press();
    auto* prompt =
        dynamic_cast<TextPrompt*>(pad ? screen->presentedViewController() : rootScreen->presentedViewController());
    // The cast gives nullptr for another kind of screen too, so this checks the type as well as
    // the presence of the prompt. The tablet presents it from the list screen, the phone from the
    // root screen.
    ASSERT_NE(prompt, nullptr);
    // The old name is filled in, and it already shows which row the rename will act on.
    EXPECT_EQ(prompt->textControl()->text(), "c.txt");
    EXPECT_EQ(prompt->promptLabel()->text(), "What is the new name?");
    if (pad) {
      EXPECT_EQ(prompt->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
      platform::Rect root = rootScreen->view()->bounds();
      // The box is 400 by 200, centred across and 100 above the middle. In a root of 1024 by 768
      // it would start at x 312 and y 184, which is (768 - 200) / 2 - 100.
      EXPECT_EQ(prompt->view()->superview()->frame(),
                platform::Rect((root.width() - 400) / 2, (root.height() - 200) / 2 - 100, 400, 200));
    }
    prompt->textControl()->setText("renamed.txt");
    prompt->okaySelected();
    EXPECT_EQ(docs->calls, std::vector<std::string>{"Docs: rename 2 renamed.txt"});
  }
}

TEST_F(ListControllerTest, RenameDoesNothingUnlessExactlyOneRowIsMarked) {
  makeDocuments();
  showList(true, docs);
  screen->editSelected();
  tapRow(0);
  tapRow(1);
  // Calls the handler directly instead of pressing the button, so the rule is checked in the
  // handler whatever state the button is in.
  screen->renameSelected();
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(ListControllerTest, NewFolderCreatesTheFolderAndShowsIt) {
  makeDocuments();
  showList(true, docs);
  button("New Folder")->press();
  auto* prompt = dynamic_cast<TextPrompt*>(screen->presentedViewController());
  ASSERT_NE(prompt, nullptr);
  // Starts empty, unlike the rename prompt, as there is no old name to offer.
  EXPECT_EQ(prompt->textControl()->text(), "");
  prompt->textControl()->insertText("Photos");
  prompt->textControl()->insertText("\n");  // Return answers like OK
  EXPECT_EQ(docs->calls, std::vector<std::string>{"Docs: createFolder Photos"});
  // The four rows of makeDocuments and the new folder: the table has been refreshed without
  // further action by the test.
  EXPECT_EQ(screen->currentListTable()->numberOfRowsInSection(0), 5);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(ListControllerTest, CancelledPromptChangesNothing) {
  makeDocuments();
  showList(true, docs);
  button("New Folder")->press();
  // The pointer is used without a check, so this test needs the prompt to be shown by the button
  // above.
  dynamic_cast<TextPrompt*>(screen->presentedViewController())->cancelSelected();
  EXPECT_TRUE(docs->calls.empty());
}

TEST_F(ListControllerTest, DeleteIsOfferedOnlyWhereTheProviderCanDelete) {
  auto caps = localFolderCapabilities();
  // The remaining capabilities stay those of a local folder, so only the missing delete can
  // explain the result.
  caps.del = false;
  auto keeper = std::make_shared<LocalProvider>(caps);
  for (auto n : {"a.txt", "b.txt"}) keeper->addFile(n);
  showList(true, keeper);
  auto* table = screen->currentListTable();
  EXPECT_FALSE(table->canDeleteRowAtIndexPath(IndexPath::forRow(0)));
  // Tries the deletion in spite of the refusal above; it must fail before it reaches the provider,
  // whose record stays empty.
  EXPECT_FALSE(table->userDeleteRowAtIndexPath(IndexPath::forRow(0)));
  EXPECT_TRUE(keeper->calls.empty());
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);
}

TEST_F(ListControllerTest, AfterADeleteTheTableShowsWhatTheProviderHas) {
  for (bool deleteFails : {false, true}) {
    SCOPED_TRACE(deleteFails ? "delete fails" : "delete works");
    makeDocuments();
    // Makes the provider record the deletion but keep the row, as when a file cannot be removed.
    docs->keepsDeletedRows = deleteFails;
    showList(true, docs);
    auto* table = screen->currentListTable();
    ASSERT_TRUE(table->userDeleteRowAtIndexPath(IndexPath::forRow(1)));
    // The request is the same in both rounds; only what the provider holds afterwards differs.
    EXPECT_EQ(docs->calls, std::vector<std::string>{"Docs: delete 1"});
    EXPECT_EQ(table->numberOfRowsInSection(0), deleteFails ? 4 : 3);
    // After a deletion that works c.txt moves up into row 1; after one that fails b.txt is still
    // there, so the table must not drop the row by itself.
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(1))->textLabel()->text(), deleteFails ? "b.txt" : "c.txt");
  }
}

TEST_F(ListControllerTest, DeletingInEditModeDropsTheMarks) {
  makeDocuments();
  showList(true, docs);
  screen->editSelected();
  tapRow(2);
  // Marks are row numbers, and a deletion shifts them. With a.txt gone, c.txt moves from row 2 to
  // row 1 and Music takes row 2, so a mark that stayed would point at the folder.
  screen->currentListTable()->userDeleteRowAtIndexPath(IndexPath::forRow(0));
  // The set is empty but present: edit mode goes on.
  EXPECT_EQ(screen->batchSet(), std::set<int>{});
  EXPECT_EQ(toolbarText(), "~|Rename!|Move!|Copy!|[Done]");
}

TEST_F(ListControllerTest, RowsPastTheProviderGetAnEmptyCell) {
  makeDocuments();
  showList(true, docs);
  // The four entries take rows 0 to 3, so row 4 is the first past the end. Asking the screen
  // directly stands for a table whose row count is out of date; it must get a blank cell and not
  // nullptr.
  auto cell = screen->tableViewCellForRowAtIndexPath(*screen->currentListTable(), IndexPath::forRow(4));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->textLabel()->text(), "");
}

TEST_F(ListControllerTest, CellsShowTitleCaptionFolderAccessoryAndMarks) {
  makeDocuments();
  // Becomes row 4, behind the folder. Its upper-case extension shows that the caption below
  // ignores case.
  docs->addFile("clip.MKV");
  showList(true, docs);
  auto* table = screen->currentListTable();
  table->reloadData();
  auto folder = table->cellForRowAtIndexPath(IndexPath::forRow(3));
  EXPECT_EQ(folder->textLabel()->text(), "Music");
  EXPECT_EQ(folder->accessoryType(), platform::TableViewCellAccessoryType::DetailDisclosureButton);
  // The tag carries the row number.
  EXPECT_EQ(folder->tag(), 3);
  auto clip = table->cellForRowAtIndexPath(IndexPath::forRow(4));
  EXPECT_EQ(clip->detailTextLabel()->text(), "Video");
  EXPECT_EQ(clip->accessoryType(), platform::TableViewCellAccessoryType::None);

  screen->editSelected();
  tapRow(4);
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(4))->editingAccessoryType(),
            platform::TableViewCellAccessoryType::Checkmark);
  // A second tap takes the mark away, and the cell must follow at once, not just the set.
  tapRow(4);
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(4))->editingAccessoryType(),
            platform::TableViewCellAccessoryType::None);
}

TEST(ListCaptionTest, CaptionsFollowTheExtensionInLowerCase) {
  // Only the text after the last dot counts, so "archive.tar.gz" is looked up as "gz", which has
  // no caption, while "zip" has one. Some formats are called native: mp4 and m4a, but not webm or
  // 3gp. An unknown, empty or missing extension gives an empty caption, not an error.
  const std::pair<const char*, const char*> cases[] = {
      {"report.XLSX", "Spreadsheet"},
      {"slides.pptx", "Presentation"},
      {"notes.txt", "Text Document"},
      {"plan.odg", "Drawing"},
      {"paper.pdf", "PDF"},
      {"film.webm", "Video"},
      {"song.mp4", "Native Video"},
      {"track.dts", "Audio"},
      {"voice.m4a", "Native Audio"},
      {"photo.JPEG", "Image"},
      {"page.htm", "Web Page"},
      {"photos.zip", "Archive"},
      {"album.FLAC", "Audio"},
      {"phone.3gp", "Video"},
      {"a.tar", ""},
      {"README", ""},
      {"archive.tar.gz", ""},
      {"dots.", ""},
  };
  for (const auto& [title, caption] : cases) EXPECT_EQ(captionForItemTitle(title), caption) << title;
}

TEST_F(ListControllerTest, TappingAFolderOpensItAndAFileGoesToTheOwner) {
  makeDocuments();
  showList(true, docs);
  tapRow(3);
  ASSERT_EQ(screen->listNav()->viewControllers().size(), 2u);
  EXPECT_EQ(screen->listNav()->topViewController()->title(), "Music");
  EXPECT_EQ(screen->currentListTable()->provider(), music);
  // The path is made from the titles of the opened levels and not from the provider's own
  // location, which is "/docs/Music".
  EXPECT_EQ(screen->getCurrentPath(), "/Music");

  // Row 0 now belongs to the Music folder. A file opens no further level: the owner is told, and
  // the file name is added to the path.
  tapRow(0);
  EXPECT_EQ(owner.events, std::vector<std::string>{"selected song.mp3"});
  EXPECT_EQ(screen->getCurrentPath(), "/Music/song.mp3");
  EXPECT_EQ(screen->selectedItem()->description(), "song.mp3");
}

TEST_F(ListControllerTest, AFolderAccessoryButtonOpensTheFolder) {
  makeDocuments();
  showList(true, docs);
  // The accessory button is a second way into the folder, reported separately from a tap on the
  // row, and must lead to the same provider.
  screen->currentListTable()->userTapAccessoryButtonForRowWithIndexPath(IndexPath::forRow(3));
  EXPECT_EQ(screen->currentListTable()->provider(), music);
}

TEST_F(ListControllerTest, AFolderTitledLikeAnArchiveStillOpens) {
  // No capability is switched on, so opening a folder must not depend on one.
  auto inner = std::make_shared<LocalProvider>(Capabilities{});
  auto root = std::make_shared<LocalProvider>(Capabilities{});
  root->addFolder("photos.zip", inner);
  showList(true, root);
  auto cell = screen->currentListTable()->cellForRowAtIndexPath(IndexPath::forRow(0));
  // The caption goes by the title alone and says "Archive" even for a folder. Whether a tap opens
  // the row is decided by the item being a folder, so the two may disagree.
  EXPECT_EQ(cell->detailTextLabel()->text(), "Archive");
  tapRow(0);
  EXPECT_EQ(screen->currentListTable()->provider(), inner);
  // The owner hears about files only; an event here would mean the folder had been treated as one.
  EXPECT_TRUE(owner.events.empty());
}

TEST_F(ListControllerTest, OwnerButtonsReportTheirTitleAndTheSelectedRow) {
  makeDocuments();
  auto action = std::make_shared<Action>();
  // The description serves as the button's title and is also what the owner gets back in the
  // event.
  action->setDescription("Add to Playlist");
  action->setActionType(1);
  showList(true, docs, {action});
  // Pressed once before a row is selected, which reports "nil" for the item, and once after, which
  // reports b.txt.
  button("Add to Playlist")->press();
  tapRow(1);
  button("Add to Playlist")->press();
  EXPECT_EQ(owner.events,
            (std::vector<std::string>{"action Add to Playlist nil", "selected b.txt", "action Add to Playlist b.txt"}));
}

TEST_F(ListControllerTest, UploadHandsOverAFileOrAChosenFolder) {
  auto caps = remoteAccountCapabilities();
  auto account = std::make_shared<OtherProvider>(caps);
  account->name = "Account";
  auto local = std::make_shared<LocalProvider>(Capabilities{}, "/docs");
  local->addFile("movie.avi");
  // The account list is shown over a root of local files, as a picker source.
  auto root = std::make_shared<LocalProvider>(Capabilities{}, "/docs");
  root->addFile("movie.avi");
  // Added second, so the account is row 1 and the tap below opens it; uploads then go to the
  // account and not to the root.
  root->addFolder("Account", account);
  showList(true, root);
  tapRow(1);
  button("   Upload   ")->press();
  auto* picker = shownPicker(true);
  ASSERT_NE(picker, nullptr);
  // Move and copy need a folder as target, but an upload may also take a single file, so this
  // picker has to list files.
  EXPECT_TRUE(picker->showFiles());
  choose(*picker, "Root");  // a folder: the provider answers it (the accounts with an alert)

  // Choosing a row has closed the picker, so the second upload starts again from the button.
  button("   Upload   ")->press();
  choose(*shownPicker(true), "movie.avi");
  // The two choices reach the provider through different calls: a folder by its provider, shown
  // here by its name, and a file by its full path.
  EXPECT_EQ(account->calls,
            (std::vector<std::string>{"Account: uploadFolder " + root->name, "Account: upload /docs/movie.avi"}));
  EXPECT_EQ(shownPicker(true), nullptr);
}

TEST_F(ListControllerTest, SignOutLogsOutAndReturnsToTheRoot) {
  auto account = std::make_shared<OtherProvider>(remoteAccountCapabilities());
  account->name = "Account";
  auto sub = std::make_shared<OtherProvider>(remoteAccountCapabilities());
  sub->name = "Sub";
  account->addFolder("Folder", sub);
  showList(false, account);
  // Opens the sub-folder, so the current level belongs to sub and no longer to account.
  tapRow(0);
  ASSERT_EQ(screen->listNav()->viewControllers().size(), 2u);
  button("Sign Out")->press();
  // The level on display gets the logout, not the root account. Afterwards the screen goes back to
  // the root, since the folder belongs to the account just left.
  EXPECT_EQ(sub->calls, std::vector<std::string>{"Sub: logout nil"});
  EXPECT_EQ(screen->listNav()->viewControllers().size(), 1u);
}

TEST_F(ListControllerTest, AddAndCancelButtons) {
  Capabilities caps;
  caps.add = caps.cancel = true;
  auto list = std::make_shared<OtherProvider>(caps);
  showList(true, list);
  button("Add")->press();
  // "P" is the name recorded for a provider that was not given one.
  EXPECT_EQ(list->calls, std::vector<std::string>{"P: add"});

  // Shown modally, Cancel dismisses the screen.
  screen->view()->removeFromSuperview();
  rootScreen->presentViewController(screen, false);
  // Confirms that the screen is presented, as the check after Cancel would otherwise pass without
  // Cancel doing anything.
  ASSERT_EQ(rootScreen->presentedViewController(), screen.get());
  button("[Cancel]")->press();
  EXPECT_EQ(rootScreen->presentedViewController(), nullptr);
}

TEST_F(ListControllerTest, ReorderingHandsTheProviderItselfAndTheNewRow) {
  auto caps = localFolderCapabilities();
  caps.reorder = true;
  auto list = std::make_shared<LocalProvider>(caps);
  for (auto n : {"a", "b", "c"}) list->addFile(n);
  showList(true, list);
  auto* table = screen->currentListTable();
  EXPECT_TRUE(table->cellForRowAtIndexPath(IndexPath::forRow(0))->showsReorderControl());
  // The reorder control is already set on the cell, but the move itself is tried in edit mode.
  screen->editSelected();
  ASSERT_TRUE(table->userMoveRowAtIndexPathToIndexPath(IndexPath::forRow(0), IndexPath::forRow(2)));
  // The same call as for moving into a folder, but with the provider itself as the target and the
  // new row, 2, in place of -1.
  EXPECT_EQ(list->calls, std::vector<std::string>{"P: move 0 P 2"});

  makeDocuments();  // cannot reorder
  showList(true, docs);
  screen->editSelected();
  EXPECT_FALSE(
      screen->currentListTable()->userMoveRowAtIndexPathToIndexPath(IndexPath::forRow(0), IndexPath::forRow(1)));
}

TEST_F(ListControllerTest, AnUpdateNotificationFromAnyProviderRefreshesTheCurrentLevel) {
  makeDocuments();
  showList(true, docs);
  docs->addFile("arrived.txt");
  // Adding a file to the provider does not change the table by itself: it shows four rows until
  // the notification arrives.
  EXPECT_EQ(screen->currentListTable()->numberOfRowsInSection(0), 4);
  // Sent in the name of music, which is not on display. The screen must refresh its current level,
  // docs, whoever the sender is, and so reach five rows.
  platform::NotificationCenter::defaultCenter().post(ListProviderUpdateNotification, music.get());
  EXPECT_EQ(screen->currentListTable()->numberOfRowsInSection(0), 5);
}

TEST_F(ListControllerTest, LongPressOnAFileRowTellsTheOwner) {
  // Lets the press last as long as the test says without any real waiting.
  platform::ManualClock clock;
  makeDocuments();
  showList(true, docs);
  auto* table = screen->currentListTable();
  auto pressRow = [&](int row) {
    platform::Rect r = table->rectForRowAtIndexPath(IndexPath::forRow(row));
    // The middle of the row is converted out of the table's coordinates, since touches are given
    // to the window.
    platform::Point p = table->convertPointToView({r.midX(), r.midY()}, nullptr);
    window->touchBegan(1, p);
    // Time has to pass between the start and the end of the touch; a release straight away would
    // be a tap.
    clock.advanceSeconds(0.6);
    window->touchEnded(1);
  };
  pressRow(1);
  pressRow(3);  // a folder: nothing
  EXPECT_EQ(owner.events, std::vector<std::string>{"longPress b.txt"});
}

TEST_F(ListControllerTest, MemoryWarningOffScreenRebuildsTheStackFromTheRoot) {
  makeDocuments();
  showList(true, docs);
  tapRow(3);
  // The view is taken off screen before the warning, because this test covers a screen that is not
  // visible and may therefore unload its view.
  screen->view()->removeFromSuperview();
  screen->didReceiveMemoryWarning();
  EXPECT_FALSE(screen->isViewLoaded());
  // Asking for the view loads it again. The folder opened earlier is not restored: the stack
  // starts over with the root level alone.
  screen->view();
  EXPECT_EQ(screen->listNav()->viewControllers().size(), 1u);
  EXPECT_EQ(screen->currentListTable()->provider(), docs);
}

}  // namespace
}  // namespace tandor::testing
