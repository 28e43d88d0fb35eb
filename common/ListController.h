#pragma once
// The generic list screen: shows a provider as a navigable stack of tables (a folder row opens
// its sub-provider one level deeper), builds its toolbar from the current provider's
// capabilities and the owner's Action buttons, offers an edit mode in which rows are marked,
// and carries out rename, new folder, move, copy, upload, delete, reorder, sign-out and add by
// calling the provider. Row taps, long presses and Action buttons go to the owner.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Action.h"
#include "common/IListProvider.h"
#include "common/ListControllerDelegate.h"
#include "common/ListTableView.h"
#include "common/TreeViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

namespace tandor {

// The detail caption of a row by its title's extension ("Spreadsheet", "Video"...), or "".
std::string captionForItemTitle(const std::string& title);

class ListController : public platform::ViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate,
                       public platform::NavigationControllerDelegate {
 public:
  static constexpr double kToolbarHeight = 44;

  // `nibName`: "ListController" on the tablet, "ListControlleriPhone" on the phone.
  ListController(std::string nibName, std::shared_ptr<IListProvider> rootProvider, std::string rootName,
                 std::vector<std::shared_ptr<Action>> actions = {});
  ~ListController() override;

  ListControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(ListControllerDelegate* delegate) { delegate_ = delegate; }
  double rowHeight() const { return rowHeight_; }
  // For levels opened afterwards; -1 keeps the table's default.
  void setRowHeight(double height) { rowHeight_ = height; }
  const std::shared_ptr<IListProvider>& rootProvider() const { return rootProvider_; }
  const std::string& rootName() const { return rootName_; }

  // The current level's provider refreshes, then its table reloads.
  void refresh();
  ListTableView* currentListTable() const;
  bool isEditing() const;
  // The current level's selected row, or -1.
  int selectedIndex() const;
  std::shared_ptr<ListItem> selectedItem() const;
  // The marked rows of the current level; empty outside edit mode.
  std::vector<std::shared_ptr<ListItem>> getSelectedItems() const;
  // "/" and the title of the row selected at each level from the root (levels without a
  // selected row add nothing).
  std::string getCurrentPath() const;
  void scrollToTop();
  const std::shared_ptr<platform::PopoverController>& tempPopover() const { return tempPopover_; }
  void setTempPopover(std::shared_ptr<platform::PopoverController> popover) { tempPopover_ = std::move(popover); }

  // The marked row indexes in edit mode; nullopt outside it.
  const std::optional<std::set<int>>& batchSet() const { return batchSet_; }
  platform::NavigationController* listNav() const { return listNav_.get(); }
  platform::View* listViewHolder() const { return listViewHolder_.get(); }
  platform::Toolbar* toolbar() const { return toolbar_.get(); }

  // Button actions.
  void editSelected();
  void doneSelected();
  void closeSelected();
  void cancelSelected();
  void renameSelected();
  void newFolderSelected();
  void moveSelected(platform::BarButtonItem& sender);
  void copySelected(platform::BarButtonItem& sender);
  void uploadSelected(platform::BarButtonItem& sender);
  void logoutSelected();
  void addSelected();
  void actionSelected(platform::BarButtonItem& sender);
  // Answers of the prompts and pickers.
  void renameResult(const std::optional<std::string>& name);
  void newFolderResult(const std::optional<std::string>& name);
  void moveLocationSelected(const TreeViewController::Answer& destination);
  void copyLocationSelected(const TreeViewController::Answer& destination);
  void uploadLocationSelected(const TreeViewController::Answer& file);
  void handleLongPress(platform::GestureRecognizer& recognizer);
  void updateToolbar();

  // Table data source and delegate.
  int tableViewNumberOfRowsInSection(platform::TableView& table, int section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                          platform::IndexPath indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath indexPath) override;
  void tableViewAccessoryButtonTappedForRowWithIndexPath(platform::TableView& table,
                                                         platform::IndexPath indexPath) override;
  platform::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(platform::TableView& table,
                                                                             platform::IndexPath indexPath) override;
  void tableViewCommitEditingStyleForRowAtIndexPath(platform::TableView& table,
                                                    platform::TableViewCellEditingStyle style,
                                                    platform::IndexPath indexPath) override;
  bool tableViewCanMoveRowAtIndexPath(platform::TableView& table, platform::IndexPath indexPath) override;
  void tableViewMoveRowAtIndexPathToIndexPath(platform::TableView& table, platform::IndexPath from,
                                              platform::IndexPath to) override;
  void navigationControllerDidShowViewControllerAnimated(platform::NavigationController&, platform::ViewController&,
                                                         bool animated) override;

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidUnload() override;
  void viewWillAppear(bool animated) override;

 private:
  enum class PickerPurpose { Move, Copy, Upload };

  IListProvider* currentProvider() const;
  std::shared_ptr<IListProvider> currentProviderPointer() const;
  std::vector<std::shared_ptr<ListItem>> currentItems() const;
  void newListWithName(const std::shared_ptr<IListProvider>& provider, const std::string& name);
  // The marked row when exactly one is marked.
  std::optional<int> singleMarkedIndex() const;
  void showTextPrompt(const std::string& prompt, const std::string& initialText,
                      void (ListController::*result)(const std::optional<std::string>&));
  void showTreePicker(PickerPurpose purpose, platform::BarButtonItem& sender);
  void dismissTempPopover();
  // The screen that presents modal screens on the phone: the window's root screen.
  platform::ViewController* rootScreen();
  std::shared_ptr<platform::BarButtonItem> textButton(const std::string& title, void (ListController::*action)());
  std::shared_ptr<platform::BarButtonItem> senderButton(const std::string& title,
                                                        void (ListController::*action)(platform::BarButtonItem&));

  std::shared_ptr<IListProvider> rootProvider_;
  std::string rootName_;
  double rowHeight_ = -1.0;
  std::vector<std::shared_ptr<Action>> actions_;
  std::shared_ptr<platform::NavigationController> listNav_;
  std::shared_ptr<platform::View> listViewHolder_;
  std::shared_ptr<platform::Toolbar> toolbar_;
  std::shared_ptr<platform::PopoverController> tempPopover_;
  std::optional<std::set<int>> batchSet_;
  ListControllerDelegate* delegate_ = nullptr;
  platform::ObserverToken updateObserver_;
};

}  // namespace tandor
