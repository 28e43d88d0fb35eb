// The folder-tree picker: its rows from any folder providers, its answers, and Cancel on the
// tablet and the phone. The text prompt's answers.
#include <gtest/gtest.h>

#include <optional>

#include "common/TextPrompt.h"
#include "common/TreeViewController.h"
#include "platform/ui/Keyboard.h"
#include "tests/common/ListScreenFixture.h"

namespace tandor::testing {
namespace {

using platform::IndexPath;

// Builds a small folder tree and records what the picker answers. The picker's callback adds one
// entry to answers and one to shownWhileAnswering per call, so equal indexes in the two belong
// together.
class TreePickerTest : public ListScreenFixture {
 protected:
  // Root: folders A (with A1 and a.txt), B, a network folder and r.txt.
  void SetUp() override {
    a1 = std::make_shared<LocalProvider>(Capabilities{}, "/docs/A/A1");
    a = std::make_shared<LocalProvider>(Capabilities{}, "/docs/A");
    a->addFolder("A1", a1);
    a->addFile("a.txt");
    b = std::make_shared<BookmarkProvider>(Capabilities{});
    auto network = std::make_shared<OtherProvider>(Capabilities{});
    // The network folder gets a folder of its own, so a walk that wrongly went into it would show
    // up as an extra row.
    network->addFolder("Inside network", std::make_shared<LocalProvider>(Capabilities{}));
    root = std::make_shared<LocalProvider>(Capabilities{}, "/docs");
    root->addFolder("A", a);
    root->addFolder("B", b);
    root->addFolder("Network", network);
    root->addFile("r.txt");
  }

  std::shared_ptr<TreeViewController> makePicker(bool showFiles) {
    return std::make_shared<TreeViewController>(
        "TreeViewController", "Select", root, "Documents",
        [this](const TreeViewController::Answer& answer) {
          answers.push_back(answer);
          // Notes whether the picker was still presented modally when the answer came. On the
          // tablet it sits in a popover and the presenter shows nothing, so the entry is false
          // there.
          shownWhileAnswering.push_back(presenter && presenter->presentedViewController() != nullptr);
        },
        showFiles);
  }

  // Writes a row as name and indent, with a mark for files: a.txt inside A becomes "a.txt:2 file".
  static std::vector<std::string> rowsOf(const TreeViewController& picker) {
    std::vector<std::string> rows;
    for (const auto& r : picker.treeData()) {
      rows.push_back(r.name + ":" + std::to_string(r.indent) + (r.isLeaf ? " file" : ""));
    }
    return rows;
  }

  // Shows the picker as the list screen does: in a popover on the tablet, modally on the phone.
  std::shared_ptr<TreeViewController> presentPicker(bool pad, bool showFiles) {
    platform::Device::setIdiom(pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
    presenter = std::make_shared<platform::ViewController>();
    auto picker = makePicker(showFiles);
    if (pad) {
      // Held in a member so that the popover outlives this call and a test can still ask whether
      // it is visible.
      popover = std::make_shared<platform::PopoverController>(picker);
      popover->presentFromRectInView(platform::Rect(0, 0, 10, 10), presenter->view().get(),
                                     platform::PopoverArrowDirectionAny, true);
    } else {
      presenter->presentViewController(picker, true);
    }
    return picker;
  }

  void chooseRow(TreeViewController& picker, int row) {
    // Called for its effect alone: the view is asked for before the table in it is used.
    picker.view();
    picker.treeList()->userSelectRowAtIndexPath(IndexPath::forRow(row));
  }

  std::shared_ptr<LocalProvider> root, a, a1;
  std::shared_ptr<BookmarkProvider> b;
  std::shared_ptr<platform::ViewController> presenter;
  std::shared_ptr<platform::PopoverController> popover;
  std::vector<TreeViewController::Answer> answers;
  std::vector<bool> shownWhileAnswering;
};

// The expected rows also show what is left out: the network folder never appears, with or without
// files, while the bookmark folder B does. A folder's subfolders come before its files, and all of
// A's content comes before B.
TEST_F(TreePickerTest, ListsFoldersDepthFirstAndFilesWhenAsked) {
  EXPECT_EQ(rowsOf(*makePicker(false)), (std::vector<std::string>{"Documents:0", "A:1", "A1:2", "B:1"}));
  EXPECT_EQ(rowsOf(*makePicker(true)),
            (std::vector<std::string>{"Documents:0", "A:1", "A1:2", "a.txt:2 file", "B:1", "r.txt:1 file"}));
}

// The rows are taken when the picker is made. A folder added later, even after a refresh of its
// parent, leaves the count at the four rows of Documents, A, A1 and B.
TEST_F(TreePickerTest, RowsAreBuiltOnceAtCreation) {
  auto picker = makePicker(false);
  a->addFolder("Late", std::make_shared<LocalProvider>(Capabilities{}));
  a->refresh();
  EXPECT_EQ(picker->treeData().size(), 4u);
}

TEST_F(TreePickerTest, AFolderThatHoldsItsOwnAncestorIsWalkedOnce) {
  a1->addFolder("Loop", root);
  auto picker = makePicker(false);
  // The repeated folder still gets its own row at indent 3, but its content is not listed again,
  // and the walk goes on with B. Without that stop it would never end.
  EXPECT_EQ(rowsOf(*picker), (std::vector<std::string>{"Documents:0", "A:1", "A1:2", "Loop:3", "B:1"}));
  a1->removeAllRows();  // the loop would keep the providers alive
}

TEST_F(TreePickerTest, CellsIndentAndShowTheFolderImageForFolders) {
  auto picker = makePicker(true);
  picker->view();
  auto* table = picker->treeList();
  // With files shown the rows are Documents, A, A1, a.txt, B and r.txt, so row 2 below is a folder
  // and row 3 a file.
  ASSERT_EQ(table->numberOfRowsInSection(0), 6);
  auto folder = table->cellForRowAtIndexPath(IndexPath::forRow(2));
  EXPECT_EQ(folder->textLabel()->text(), "A1");
  EXPECT_EQ(folder->indentationLevel(), 2);
  EXPECT_EQ(folder->indentationWidth(), 20.0);
  EXPECT_EQ(folder->reuseIdentifier(), "2");
  EXPECT_EQ(folder->tag(), 2);
  // Must stop the test when there is no image, because the next line reads through the pointer.
  ASSERT_NE(folder->imageView()->image(), nullptr);
  EXPECT_EQ(folder->imageView()->image()->size(), (platform::Size{24, 24}));
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(3))->imageView()->image(), nullptr);
}

TEST_F(TreePickerTest, AnswersAFilePathOrAFolderProvider) {
  auto picker = presentPicker(true, true);
  chooseRow(*picker, 3);  // a.txt in A
  chooseRow(*picker, 1);  // A
  chooseRow(*picker, 0);  // the root row
  ASSERT_EQ(answers.size(), 3u);
  // A file is answered as its path, a folder as the very provider object that was put into the
  // tree. std::get throws if the answer holds the other kind, so the type is checked along with
  // the value.
  EXPECT_EQ(std::get<std::string>(answers[0]), "/docs/A/a.txt");
  EXPECT_EQ(std::get<std::shared_ptr<IListProvider>>(answers[1]), a);
  EXPECT_EQ(std::get<std::shared_ptr<IListProvider>>(answers[2]), root);
  EXPECT_TRUE(popover->isPopoverVisible());  // on the tablet the owner closes the popover
}

TEST_F(TreePickerTest, OnThePhoneChoosingAnswersThenDismissesThePicker) {
  auto picker = presentPicker(false, false);
  chooseRow(*picker, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(std::get<std::shared_ptr<IListProvider>>(answers[0]), a);
  // The answer comes while the picker is still up, and the dismissal follows it. A handler on the
  // phone therefore runs with the picker still presented.
  EXPECT_EQ(shownWhileAnswering, std::vector<bool>{true});
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

// Cancel differs by idiom. On the tablet the callback is called with an empty answer, so the owner
// learns that it should close the popover; on the phone the picker dismisses itself and the
// callback is not called.
TEST_F(TreePickerTest, CancelAnswersNothingOnTheTabletAndClosesSilentlyOnThePhone) {
  auto tabletPicker = presentPicker(true, false);
  tabletPicker->view();
  tabletPicker->cancelBarButton()->press();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(answers[0]));

  // Drops the tablet's answer, so that the check below sees just what the phone picker does.
  answers.clear();
  auto phonePicker = presentPicker(false, false);
  phonePicker->cancelSelected();
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

// Records the prompt's answers, where no value stands for Cancel and an empty string is a real
// answer. The prompt is expected to be gone before it answers, the reverse of the picker on the
// phone.
class TextPromptTest : public ListScreenFixture {
 protected:
  // Each call puts a new presenter in place of the old one. The callback reads that member at the
  // moment it answers, so a prompt has to be answered before the next is presented.
  std::shared_ptr<TextPrompt> present(const std::string& initial) {
    presenter = std::make_shared<platform::ViewController>();
    auto prompt =
        std::make_shared<TextPrompt>("TextPrompt", "Name?", initial, [this](const std::optional<std::string>& text) {
          answers.push_back(text);
          dismissedFirst.push_back(presenter->presentedViewController() == nullptr);
        });
    presenter->presentViewController(prompt, true);
    return prompt;
  }

  std::shared_ptr<platform::ViewController> presenter;
  std::vector<std::optional<std::string>> answers;
  std::vector<bool> dismissedFirst;
};

TEST_F(TextPromptTest, ShowsItsTextsWithTheKeyboardUpAndReturnAnswersTheTextUnchanged) {
  auto prompt = present("draft");
  EXPECT_EQ(prompt->promptLabel()->text(), "Name?");
  EXPECT_EQ(prompt->textControl()->text(), "draft");
  EXPECT_TRUE(prompt->textControl()->isFirstResponder());
  EXPECT_TRUE(platform::Keyboard::shared().isVisible());

  // The Return key arrives as an inserted line break, which the prompt takes as OK instead of as
  // text.
  prompt->textControl()->insertText("\n");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], std::optional<std::string>("draft"));
  EXPECT_EQ(prompt->textControl()->text(), "draft");  // no line break went in
  EXPECT_TRUE(dismissedFirst[0]);
  EXPECT_FALSE(platform::Keyboard::shared().isVisible());
}

TEST_F(TextPromptTest, OkAnswersEvenAnEmptyTextAndCancelAnswersNothing) {
  auto prompt = present("");
  prompt->okayButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  auto second = present("kept");
  second->cancelButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  // Empty text from OK and no value from Cancel must stay distinct, or a caller could not tell a
  // cleared name from a withdrawn one.
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{std::string(), std::nullopt}));
  EXPECT_EQ(dismissedFirst, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace tandor::testing
