// The list screen's toolbar and navigation-bar buttons for each kind of provider, in normal and
// edit mode, on phone and tablet, with an owner's button of each type.
#include <gtest/gtest.h>

#include "tests/common/ListScreenFixture.h"

namespace tandor::testing {
namespace {

enum class Kind { LocalFolder, RemoteAccount, AddAndCancel, Nothing };

// The two expected texts use the notation of describe: a trailing "!" is a disabled button,
// brackets a system button, "~" a flexible space. So "~|Act!|[Done]" reads as a gap, a disabled
// Act and an enabled Done.
struct ToolbarCase {
  // Becomes the last part of the gtest name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  Kind kind;
  bool pad;
  bool editing;
  // Decides when the table expects Act: type 0 in normal mode once a row is tapped, type 1 in
  // normal mode without needing a row, type 2 in edit mode but disabled until a row is marked,
  // type 3 in edit mode only while a row is marked, type 4 in neither mode.
  int actionType;
  // Rows tapped before reading the toolbar (in edit mode each tap marks or unmarks a row).
  std::vector<int> taps;
  const char* toolbar;
  const char* rightButton;
};

class ListToolbarTest : public ListScreenFixture, public ::testing::WithParamInterface<ToolbarCase> {};

// Every kind gets the same three files, which makes 0 to 2 the valid rows for taps.
std::shared_ptr<IListProvider> providerOf(Kind kind) {
  Capabilities caps;
  std::shared_ptr<IListProvider> provider;
  switch (kind) {
    case Kind::LocalFolder: {
      auto p = std::make_shared<LocalProvider>(localFolderCapabilities());
      for (auto n : {"a.txt", "b.txt", "c.txt"}) p->addFile(n);
      return p;
    }
    case Kind::RemoteAccount: {
      auto p = std::make_shared<OtherProvider>(remoteAccountCapabilities());
      for (auto n : {"a.txt", "b.txt", "c.txt"}) p->addFile(n);
      return p;
    }
    case Kind::AddAndCancel: caps.add = caps.cancel = true; break;
    case Kind::Nothing: break;
  }
  auto p = std::make_shared<OtherProvider>(caps);
  for (auto n : {"a.txt", "b.txt", "c.txt"}) p->addFile(n);
  return p;
}

TEST_P(ListToolbarTest, ShowsTheButtonsOfTheProviderModeAndDevice) {
  const auto& c = GetParam();
  auto action = std::make_shared<Action>();
  action->setDescription("Act");
  action->setActionType(c.actionType);
  showList(c.pad, providerOf(c.kind), {action});
  // Edit mode has to start before the taps, because a tap in normal mode selects a row instead of
  // marking it. With taps {1, 1} the second tap unmarks row 1, and the buttons are expected
  // disabled again.
  if (c.editing) screen->editSelected();
  for (int row : c.taps) tapRow(row);
  EXPECT_EQ(toolbarText(), c.toolbar);
  EXPECT_EQ(rightButtonText(), c.rightButton);
}

// In the local edit rows Move and Copy need at least one marked row and Rename exactly one, so
// taps {0, 2} give "Rename!|Move|Copy". The spaces around "Upload" belong to the button's title
// and are compared too.
const ToolbarCase kToolbarCases[] = {
    // Local folders on the tablet.
    {"LocalNormalType0Unselected", Kind::LocalFolder, true, false, 0, {}, "New Folder|~|Manage", ""},
    {"LocalNormalType0Selected", Kind::LocalFolder, true, false, 0, {1}, "New Folder|Act|~|Manage", ""},
    {"LocalNormalType1", Kind::LocalFolder, true, false, 1, {}, "New Folder|Act|~|Manage", ""},
    {"LocalNormalType2", Kind::LocalFolder, true, false, 2, {}, "New Folder|~|Manage", ""},
    {"LocalNormalType4", Kind::LocalFolder, true, false, 4, {1}, "New Folder|~|Manage", ""},
    {"LocalEditType2NoneMarked", Kind::LocalFolder, true, true, 2, {}, "~|Act!|Rename!|Move!|Copy!|[Done]", ""},
    {"LocalEditType2OneMarked", Kind::LocalFolder, true, true, 2, {0}, "~|Act|Rename|Move|Copy|[Done]", ""},
    {"LocalEditType2TwoMarked", Kind::LocalFolder, true, true, 2, {0, 2}, "~|Act|Rename!|Move|Copy|[Done]", ""},
    {"LocalEditType2MarkedThenUnmarked",
     Kind::LocalFolder,
     true,
     true,
     2,
     {1, 1},
     "~|Act!|Rename!|Move!|Copy!|[Done]",
     ""},
    {"LocalEditType3NoRowSelected", Kind::LocalFolder, true, true, 3, {}, "~|Rename!|Move!|Copy!|[Done]", ""},
    {"LocalEditType3RowSelected", Kind::LocalFolder, true, true, 3, {1}, "~|Act|Rename|Move|Copy|[Done]", ""},
    {"LocalEditType0", Kind::LocalFolder, true, true, 0, {1}, "~|Rename|Move|Copy|[Done]", ""},
    {"LocalEditType1", Kind::LocalFolder, true, true, 1, {1}, "~|Rename|Move|Copy|[Done]", ""},
    {"LocalEditType4", Kind::LocalFolder, true, true, 4, {1}, "~|Rename|Move|Copy|[Done]", ""},
    // Local folders on the phone: Done moves to the navigation bar; no Close without the operation.
    {"PhoneLocalNormalType1", Kind::LocalFolder, false, false, 1, {}, "New Folder|Act|~|Manage", ""},
    {"PhoneLocalEditType2", Kind::LocalFolder, false, true, 2, {0}, "~|Act|Rename|Move|Copy", "[Done]"},
    {"PhoneLocalEditType3", Kind::LocalFolder, false, true, 3, {}, "~|Rename!|Move!|Copy!", "[Done]"},
    // A remote account: Download instead of Copy, Upload, Sign Out in the navigation bar.
    {"RemoteNormalType1", Kind::RemoteAccount, true, false, 1, {}, "   Upload   |Act|~|Manage", "Sign Out"},
    {"RemoteEditType2", Kind::RemoteAccount, true, true, 2, {}, "~|Act!|Download!|[Done]", "Sign Out"},
    {"PhoneRemoteNormalType0", Kind::RemoteAccount, false, false, 0, {}, "   Upload   |~|Manage", "Sign Out"},
    {"PhoneRemoteEditType2", Kind::RemoteAccount, false, true, 2, {2}, "~|Act|Download", "[Done]"},
    // Add and Cancel.
    {"AddCancelNormalType1", Kind::AddAndCancel, true, false, 1, {}, "Add|Act|~|[Cancel]", ""},
    {"PhoneAddCancelNormalType0", Kind::AddAndCancel, false, false, 0, {0}, "Add|Act|~|[Cancel]", ""},
    // No capabilities at all.
    {"NothingNormalType3", Kind::Nothing, true, false, 3, {0}, "", ""},
    {"PhoneNothingNormalType1", Kind::Nothing, false, false, 1, {}, "Act", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListToolbarTest, ::testing::ValuesIn(kToolbarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The remote account sets close as well, yet its phone rows in the table expect Sign Out or Done
// in this place. A local folder has no logout, which leaves the place free for Close.
TEST_F(ListScreenFixture, PhoneShowsCloseOnlyForAProviderThatImplementsIt) {
  auto caps = localFolderCapabilities();
  caps.close = true;
  auto closing = std::make_shared<LocalProvider>(caps);
  showList(false, closing);
  EXPECT_EQ(rightButtonText(), "Close");
  button("Close")->press();
  // Comparing the whole list also shows that no other recorded call was made; refreshes are
  // counted separately and do not appear here.
  EXPECT_EQ(closing->calls, std::vector<std::string>{"P: close"});

  showList(false, std::make_shared<LocalProvider>(localFolderCapabilities()));
  EXPECT_EQ(rightButtonText(), "");
}

// Neither provider has any capabilities, so the toolbar text holds just the actions. The root and
// the subfolder differ in class and in depth, the two conditions being tested.
TEST_F(ListScreenFixture, ActionsApplyByProviderClassAndRootOnly) {
  auto sub = std::make_shared<OtherProvider>(Capabilities{});
  sub->addFile("inner.txt");
  auto root = std::make_shared<LocalProvider>(Capabilities{});
  root->addFolder("Sub", sub);
  auto forLocal = std::make_shared<Action>();
  forLocal->setDescription("Local");
  forLocal->setActionType(1);
  // This is the concrete class of root; sub is an OtherProvider, so the action is expected to drop
  // out there.
  forLocal->setActionClass(std::type_index(typeid(LocalProvider)));
  auto rootOnly = std::make_shared<Action>();
  rootOnly->setDescription("RootOnly");
  rootOnly->setActionType(1);
  rootOnly->setRootOnly(true);
  auto everywhere = std::make_shared<Action>();
  everywhere->setDescription("Everywhere");
  everywhere->setActionType(1);
  showList(true, root, {forLocal, rootOnly, everywhere});
  EXPECT_EQ(toolbarText(), "Local|RootOnly|Everywhere");

  tapRow(0);  // opens the folder
  EXPECT_EQ(screen->listNav()->viewControllers().size(), 2u);
  EXPECT_EQ(toolbarText(), "Everywhere");

  // The pop is animated, but the toolbar is read right after it, so the buttons must be back to
  // those of the root list before the call returns.
  screen->listNav()->popViewController(true);
  EXPECT_EQ(toolbarText(), "Local|RootOnly|Everywhere");
}

}  // namespace
}  // namespace tandor::testing
