#pragma once
// The folder-tree picker: the folders of a provider (local and bookmark folders, by kind),
// depth first, optionally with their files, built once at creation. Choosing a folder row
// answers its provider, a file row the file's path; on the phone the picker then dismisses
// itself, on the tablet its owner closes the popover that shows it. Cancel answers nothing on
// the tablet and closes the picker without an answer on the phone.
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/IListProvider.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace tandor {

// One row of the picker.
struct TreeListDataItem {
  std::int32_t indent = 0;  // 0 for the root row, 1 for its children...
  std::string name;
  // A folder row's own provider; for a file row the provider of the folder holding the file.
  std::shared_ptr<IListProvider> provider;
  bool isLeaf = false;
};

class TreeViewController : public platform::ViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate {
 public:
  static constexpr double kIndentationWidth = 20.0;
  static constexpr const char* kFolderImage = "folder_24.png";

  // Nothing (Cancel on the tablet), a folder's provider, or a file's path.
  using Answer = std::variant<std::monostate, std::shared_ptr<IListProvider>, std::string>;
  // Receives the answer; it should hold its owner weakly.
  using AnswerAction = std::function<void(const Answer&)>;

  TreeViewController(std::string nibName, std::string promptText, std::shared_ptr<IListProvider> provider,
                     const std::string& rootName, AnswerAction action, bool showFiles);

  const std::string& promptText() const { return promptText_; }
  const std::shared_ptr<IListProvider>& provider() const { return provider_; }
  bool showFiles() const { return showFiles_; }
  const std::vector<TreeListDataItem>& treeData() const { return treeData_; }

  // Appends the rows below `provider` at `depth`, each folder's subtree right after it.
  void createDataListAndCurrentIndent(const std::shared_ptr<IListProvider>& provider, int depth);
  void cancelSelected();

  platform::TableView* treeList() const { return treeList_.get(); }
  platform::NavigationBar* navigationBar() const { return navigationBar_.get(); }
  platform::BarButtonItem* cancelBarButton() const { return cancelBarButton_.get(); }

  int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          platform::IndexPath indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) override;

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

 protected:
  void loadView() override;
  void viewDidUnload() override;

 private:
  std::string promptText_;
  std::shared_ptr<IListProvider> provider_;
  AnswerAction action_;
  bool showFiles_;
  std::vector<TreeListDataItem> treeData_;
  std::vector<const IListProvider*> walking_;  // the providers on the path being walked
  std::shared_ptr<platform::TableView> treeList_;
  std::shared_ptr<platform::NavigationBar> navigationBar_;
  std::shared_ptr<platform::BarButtonItem> cancelBarButton_;
};

}  // namespace tandor
