#pragma once
// A small list screen of strings with a check mark on one row; picking a row tells the
// delegate and closes the screen (its popover on the tablet, the modal screen on the phone).
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PopoverController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace tandor {

class SimpleSelectorProtocol {
 public:
  virtual ~SimpleSelectorProtocol() = default;
  virtual void simpleSelectorItemSelected(int row) = 0;
};

class SimpleSelector : public platform::ViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate {
 public:
  static constexpr platform::Size kSize{320, 320};

  SimpleSelector() : ViewController("SimpleSelector") {}

  void setDelegate(SimpleSelectorProtocol* delegate) { delegate_ = delegate; }
  const std::vector<std::string>& items() const { return items_; }
  void setItems(std::vector<std::string> items) { items_ = std::move(items); }
  int selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int index) { selectedIndex_ = index; }
  // The popover holding it on the tablet; none on the phone.
  void setMyPopover(std::shared_ptr<platform::PopoverController> popover) { myPopover_ = std::move(popover); }
  platform::TableView* theTable() const { return theTable_.get(); }

  void refresh();
  void cancelSelected();

  int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          platform::IndexPath path) override;
  bool tableViewCanEditRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return false; }
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, platform::IndexPath path) override;

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void close();

  SimpleSelectorProtocol* delegate_ = nullptr;
  std::shared_ptr<platform::TableView> theTable_;
  std::vector<std::string> items_;
  int selectedIndex_ = 0;
  std::weak_ptr<platform::PopoverController> myPopover_;
};

}  // namespace tandor
