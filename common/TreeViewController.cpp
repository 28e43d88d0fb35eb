/*
 * Flattens a provider's folder tree into treeData_ and shows it as an indented table. The
 * constructor fills the rows before any view exists, and the table methods then use the row number
 * as an index into them. A selection or Cancel reaches the owner through action_. What happens to
 * the screen afterwards depends on whether the device is a tablet.
 */
#include "common/TreeViewController.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"

namespace tandor {

using namespace platform;

TreeViewController::TreeViewController(std::string nibName, std::string promptText,
                                       std::shared_ptr<IListProvider> provider, const std::string& rootName,
                                       AnswerAction action, bool showFiles)
    : ViewController(std::move(nibName)),
      promptText_(std::move(promptText)),
      provider_(std::move(provider)),
      action_(std::move(action)),
      showFiles_(showFiles) {
  setTitle(promptText_);
  // The root row is added even without a provider; choosing it then answers a null provider.
  treeData_.push_back({0, rootName, provider_, false});
  if (provider_) createDataListAndCurrentIndent(provider_, 1);
}

// Each folder's row goes in before its contents, so a root holding A and B, with x inside A, lists
// root 0, A 1, x 2, B 1, the number being the indent.
void TreeViewController::createDataListAndCurrentIndent(const std::shared_ptr<IListProvider>& provider, int depth) {
  if (!provider) return;
  // A folder that contains one of its own ancestors would never end: walk each provider once
  // per path.
  if (std::find(walking_.begin(), walking_.end(), provider.get()) != walking_.end()) return;
  // walking_ holds only the current path, not every provider seen, so a folder reachable through
  // two siblings is listed under both. One that repeats an ancestor keeps its row but gets no
  // children.
  walking_.push_back(provider.get());
  for (const auto& item : provider->getItems()) {
    if (!item) continue;
    if (item->isFolder()) {
      const auto& sub = item->subListProvider();
      // The cast of a null provider is null as well, so folders without a provider and folders of
      // other kinds are left out, row included.
      bool walkable = dynamic_cast<LocalFolderProvider*>(sub.get()) || dynamic_cast<BookmarkFolderProvider*>(sub.get());
      if (!walkable) continue;
      treeData_.push_back({depth, item->description(), sub, false});
      createDataListAndCurrentIndent(sub, depth + 1);
    } else if (showFiles_) {
      treeData_.push_back({depth, item->description(), provider, true});
    }
  }
  // Matches the push above; the early returns come before that push, so the path stays balanced.
  walking_.pop_back();
}

void TreeViewController::loadView() {
  auto view = std::make_shared<View>(Rect(0, 0, 320, 480));
  navigationBar_ = std::make_shared<NavigationBar>(Rect(0, 0, 320, NavigationBar::kHeight));
  auto item = std::make_shared<NavigationItem>();
  item->setTitle(promptText_);
  // The bar button is owned by the picker, so its handler holds the picker weakly to avoid a
  // cycle.
  std::weak_ptr<ViewController> self = weak_from_this();
  cancelBarButton_ = BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel, [self](BarButtonItem&) {
    if (auto picker = std::static_pointer_cast<TreeViewController>(self.lock())) picker->cancelSelected();
  });
  item->setRightBarButtonItem(cancelBarButton_);
  navigationBar_->pushNavigationItem(item);
  treeList_ = std::make_shared<TableView>(Rect(0, NavigationBar::kHeight, 320, 480 - NavigationBar::kHeight));
  treeList_->setDataSource(this);
  treeList_->setDelegate(this);
  view->addSubview(navigationBar_);
  view->addSubview(treeList_);
  setView(view);
}

void TreeViewController::viewDidUnload() {
  treeList_.reset();
  navigationBar_.reset();
  cancelBarButton_.reset();
}

int TreeViewController::tableViewNumberOfRowsInSection(TableView&, int) { return static_cast<int>(treeData_.size()); }

std::shared_ptr<TableViewCell> TreeViewController::tableViewCellForRowAtIndexPath(TableView&, IndexPath ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, text::format("%i", ip.row));
  if (ip.row < 0 || ip.row >= static_cast<int>(treeData_.size())) return cell;
  const auto& row = treeData_[ip.row];
  cell->textLabel()->setText(row.name);
  cell->setTag(ip.row);
  cell->setIndentationLevel(row.indent);
  cell->setIndentationWidth(kIndentationWidth);
  if (!row.isLeaf) cell->imageView()->setImage(Image::named(kFolderImage));
  return cell;
}

void TreeViewController::tableViewDidSelectRowAtIndexPath(TableView&, IndexPath ip) {
  if (ip.row < 0 || ip.row >= static_cast<int>(treeData_.size())) return;
  auto keep = shared_from_this();  // the owner's answer may drop the picker
  // A copy, so the row and its provider stay valid if the action changes treeData_.
  const auto row = treeData_[ip.row];
  if (row.isLeaf) {
    // A file's path needs its folder's path: only local folders have one.
    if (auto* folder = dynamic_cast<LocalFolderProvider*>(row.provider.get()); folder && action_) {
      // A file "a.txt" in the folder "/docs" answers "/docs/a.txt".
      action_(Answer(folder->path() + "/" + row.name));
    }
  } else if (action_) {
    action_(Answer(row.provider));
  }
  // Reached for file rows without a path too: on the phone the picker then closes with no answer
  // given.
  if (!Device::isPad()) dismissViewController(true);
}

void TreeViewController::cancelSelected() {
  // Holds the picker until the method ends, since the action or the dismissal may release the
  // owner's last reference.
  auto keep = shared_from_this();
  if (Device::isPad()) {
    if (action_) action_(Answer(std::monostate{}));
  } else {
    dismissViewController(true);
  }
}

}  // namespace tandor
