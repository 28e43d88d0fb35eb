/*
 * Declares the controller that acts as both data source and delegate of its own table. The owner
 * hands in the tabs model by pointer, and the table's size and contents are read from it at each
 * call, so a change to the tabs shows only after reloadTable. Results travel the other way through
 * getters: a handler sets a field such as webviewselected and then posts, and the listener reads
 * the field. Indexes held in these fields count tabs from 0, not table rows.
 */
#pragma once
// The web pages screen: one always-editing table, "Add new webpage" first, then a row per open
// tab (title, address, an eye on the shown tab). It changes nothing itself but reordering: it
// posts "webpagesAdded", "webpagesDeleted" (with "deleteindex"), "webpagesSelected" and
// "webpagesRowChanged", and the browser screen acts and reloads the table.
#include <memory>
#include <string>
#include <vector>

#include "browser/layout/ModeSlots.h"
#include "browser/tabs/TabsModel.h"
#include "browser/tabs/WebLocationObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace tandor {

// TabViewsProvider posts the added, deleted and row-changed names too, with the same "deleteindex"
// key, so a change to one of these strings or to its meaning affects both lists.
inline constexpr const char* kWebpagesAddedNotification = "webpagesAdded";
inline constexpr const char* kWebpagesDeletedNotification = "webpagesDeleted";
inline constexpr const char* kWebpagesSelectedNotification = "webpagesSelected";
inline constexpr const char* kWebpagesRowChangedNotification = "webpagesRowChanged";
inline constexpr const char* kWebpagesViewChangedNotification = "webpagesViewChanged";
inline constexpr const char* kDeleteIndexKey = "deleteindex";
inline constexpr const char* kWebPagesSectionTitle = "Web Pages";
inline constexpr const char* kAddNewWebpageRow = "Add new webpage";
inline constexpr const char* kShownTabImage = "eye.png";
inline constexpr const char* kHiddenTabImage = "spacer.gif";
inline constexpr double kWebPagesRowHeight = 45;

class SimpleTableViewController : public platform::ViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
 public:
  using Bookmarks = std::vector<std::shared_ptr<WebLocationObject>>;

  SimpleTableViewController();
  ~SimpleTableViewController() override;

  // Null until loadView has made the table; the controller keeps ownership, so the pointer should
  // not be stored beyond its life.
  platform::TableView* tblSimpleTable() const { return table_.get(); }
  // The bar over the table with the "Close" button.
  platform::NavigationBar* closeBar() const { return closeBar_.get(); }
  // The browser screen's tabs (reordered here); not owned.
  TabsModel* arryData() const { return arryData_; }
  // Only the pointer is replaced. A table already on screen keeps its old rows until reloadTable
  // is called, and null is allowed and counts as no tabs.
  void setArryData(TabsModel* tabs) { arryData_ = tabs; }
  const std::vector<std::string>& modeviewsData() const { return modeviewsData_; }
  void setModeviewsData(std::vector<std::string> names) { modeviewsData_ = std::move(names); }
  const ModeSlotLists& modeviews() const { return modeviews_; }
  void setModeviews(ModeSlotLists lists) { modeviews_ = std::move(lists); }
  Bookmarks* bookmarkData() const { return bookmarkData_; }
  // The list stays the caller's and has to live as long as it can be reached through this pointer.
  void setBookmarkData(Bookmarks* bookmarks) { bookmarkData_ = bookmarks; }
  // The tab index of the last delete, not its table row; it is set just before "webpagesDeleted"
  // is posted and keeps its value afterwards.
  int rowtodelete() const { return rowtodelete_; }
  int activemode() const { return activemode_; }
  void setActivemode(int mode) { activemode_ = mode; }
  int bookmarkselected() const { return bookmarkselected_; }
  void setBookmarkselected(int index) { bookmarkselected_ = index; }
  // The tab index last selected or set from outside. Touching the adding row leaves it as it was.
  int webviewselected() const { return webviewselected_; }
  void setWebviewselected(int index) { webviewselected_ = index; }
  // Null when no eye was touched yet or when the tab has since been destroyed, so test the result
  // before use.
  std::shared_ptr<BrowserObject> activeFlashBrowserObject() const { return activeFlashBrowserObject_.lock(); }

  // Reloads the table when its view exists.
  void reloadTable();
  void closePressed();
  void selectViews();
  // The eye button of a row was touched.
  void checkMenuFlashButtonTapped(platform::IndexPath row);

  // With a single section, the row number alone identifies a tab, and the handlers leave the
  // section out of account.
  int numberOfSectionsInTableView(platform::TableView&) override { return 1; }
  int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
  std::string tableViewTitleForHeaderInSection(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          platform::IndexPath indexPath) override;
  platform::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(platform::TableView&,
                                                                             platform::IndexPath indexPath) override;
  void tableViewCommitEditingStyleForRowAtIndexPath(platform::TableView& table,
                                                    platform::TableViewCellEditingStyle style,
                                                    platform::IndexPath indexPath) override;
  bool tableViewCanMoveRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) override;
  void tableViewMoveRowAtIndexPathToIndexPath(platform::TableView&, platform::IndexPath from,
                                              platform::IndexPath to) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) override;
  // Also called directly by checkMenuFlashButtonTapped; row 0 and rows past the last tab do
  // nothing.
  void tableViewAccessoryButtonTappedForRowWithIndexPath(platform::TableView&, platform::IndexPath indexPath) override;

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  // Answers 0 without a tabs model. The index checks rely on this: no index is below 0 unsigned,
  // so arryData_ is not dereferenced when it is null.
  std::size_t tabCount() const { return arryData_ ? arryData_->size() : 0; }
  void post(const char* name, platform::Dictionary userInfo = {});

  // The table and the bar are made in loadView and are null before it, so code that can run
  // earlier has to test them, as reloadTable does.
  std::shared_ptr<platform::TableView> table_;
  std::shared_ptr<platform::NavigationBar> closeBar_;
  TabsModel* arryData_ = nullptr;
  std::vector<std::string> modeviewsData_;
  ModeSlotLists modeviews_;
  Bookmarks* bookmarkData_ = nullptr;
  int rowtodelete_ = 0;
  int activemode_ = 0;
  int bookmarkselected_ = 0;
  int webviewselected_ = 0;
  // Turned on by viewDidLoad and not turned off again; while it is false, rows get the editing
  // style None.
  bool editing_ = false;
  // Weak, so that remembering the touched tab does not keep a closed one alive.
  std::weak_ptr<BrowserObject> activeFlashBrowserObject_;
};

}  // namespace tandor
