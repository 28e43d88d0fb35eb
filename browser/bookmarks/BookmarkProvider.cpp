/*
 * Shows one folder of the bookmark tree as rows and carries out edits on it. The tree is one flat
 * list, bookmarkData_, whose entries name their folder by path; a provider picks those at
 * bookmarkPath_ and gives each folder row a provider for the path below. An edit turns its row
 * into a flat index with mapRealIndex, changes the list and saves it through BookmarkStore. Edits
 * leave bookmarkList_ alone: the rows follow only when refreshBookmarkList loads the store again.
 */
#include "browser/bookmarks/BookmarkProvider.h"

#include "browser/bookmarks/BookmarkStore.h"
#include "browser/lists/BrowserListProvider.h"
#include "browser/lists/TabViewsProvider.h"
#include "browser/lists/WebHistoryProvider.h"
#include "common/TextPrompt.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace tandor {

namespace {
// Must equal the number of rows refreshBookmarkList puts in front at the top level, or edits there
// would hit the wrong bookmark.
constexpr int kExtraFolders = 2;
constexpr const char* kHistoryImage = "document_24.png";
constexpr const char* kCurrentTabsImage = "copy_24.png";
}  // namespace

BookmarkProvider::BookmarkProvider(std::string path, std::shared_ptr<BookmarkData> currentPage,
                                   std::shared_ptr<BrowserObject> activeTab, TabsModel* tabs)
    : bookmarkPath_(std::move(path)),
      currentBookmarkData_(std::move(currentPage)),
      activeBrowserObj_(std::move(activeTab)),
      tabViews_(tabs) {}

std::vector<std::shared_ptr<ListItem>> BookmarkProvider::getItems() {
  // Built on first demand, so a folder's provider does not load the store until its rows are asked
  // for.
  if (!built_) refreshBookmarkList();
  return bookmarkList_;
}

void BookmarkProvider::refresh() {
  refreshBookmarkList();
  getItems();
}

std::shared_ptr<ListItem> BookmarkProvider::makeRow(const std::string& description, int index) {
  auto row = std::make_shared<ListItem>();
  row->setDescription(description);
  row->setListIndex(index);
  // shared_from_this needs a provider already owned by a shared pointer, so rows cannot be made in
  // the constructor.
  row->setParentListProvider(shared_from_this());
  return row;
}

void BookmarkProvider::refreshBookmarkList() {
  built_ = true;
  bookmarkData_ = BookmarkStore::importOldBookmark(BookmarkStore::loadBookmarks());
  // Moves are applied before the rows are picked, so that a moved bookmark shows up in its new
  // folder at once. The list is written back here only when something moved.
  if (applyPendingMoves(bookmarkData_) > 0) BookmarkStore::archiveBookmark(bookmarkData_);

  bookmarkList_.clear();
  for (std::size_t i = 0; i < bookmarkData_.size(); ++i) {
    const auto& entry = *bookmarkData_[i];
    // Only an exact match counts; entries of deeper folders belong to the providers of those
    // folders.
    if (entry.folderpath() != bookmarkPath_) continue;
    // The row carries its position in the flat list, not its place among the rows.
    auto row = makeRow(entry.title(), static_cast<int>(i));
    if (entry.folder()) {
      // The same form as BookmarkData::ownPath: folder News under "/" gives "//News", the path its
      // contents carry.
      auto sub = std::make_shared<BookmarkProvider>(bookmarkPath_ + "/" + entry.title(), currentBookmarkData_,
                                                    activeBrowserObj_, tabViews_);
      // Gives the new provider a list to work on before its first getItems, which replaces it with
      // a fresh load.
      sub->bookmarkData_ = bookmarkData_;
      sub->presenter_ = presenter_;
      row->setSubListProvider(sub);
    }
    bookmarkList_.push_back(row);
  }
  if (!isTopLevel()) return;
  auto history = makeRow(platform::localized(kHistoryRowTitle), -1);
  history->setSubListProvider(std::make_shared<WebHistoryProvider>(activeBrowserObj_));
  auto tabs = makeRow(platform::localized(kCurrentTabsRowTitle), -1);
  tabs->setSubListProvider(std::make_shared<TabViewsProvider>(tabViews_));
  // The current tabs come first, then the history, so bookmarks begin at row 2. Both rows carry
  // the index -1, as no stored entry stands behind them.
  bookmarkList_.insert(bookmarkList_.begin(), {tabs, history});
}

int BookmarkProvider::mapRealIndex(int row) const {
  // At the top level row 2 becomes 0, the first bookmark, while rows 0 and 1 turn negative. In
  // other folders the row is used as it is.
  if (isTopLevel()) row -= kExtraFolders;
  return flatIndexOfRow(bookmarkData_, bookmarkPath_, row);
}

void BookmarkProvider::archiveAndAnnounce() {
  // Saved before the notification, so that a receiver that refreshes loads the new state.
  BookmarkStore::archiveBookmark(bookmarkData_);
  platform::NotificationCenter::defaultCenter().post(ListProviderUpdateNotification, this);
}

void BookmarkProvider::alert(const std::string& message) {
  auto box = std::make_shared<platform::AlertView>(platform::localized("Bookmark Message"), message, nullptr,
                                                   platform::localized("Dismiss"));
  box->show();
}

void BookmarkProvider::addItemToList() {
  // The prompt may outlast the provider; its answer is then dropped.
  std::weak_ptr<BookmarkProvider> self = weak_from_this();
  auto prompt =
      std::make_shared<TextPrompt>(platform::localized("TextPrompt"), platform::localized(kEditBookmarkTitlePrompt),
                                   currentBookmarkData_ ? currentBookmarkData_->title() : std::string(),
                                   [self](const std::optional<std::string>& title) {
                                     if (auto provider = self.lock()) provider->addItemToBookmark(title);
                                   });
  prompt->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
  platform::Window* window = platform::Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  auto presenter = presenter_.lock();
  // Without a tablet or a presenter the root view controller shows the prompt, and with no root
  // nothing appears.
  if (!platform::Device::isPad() || !presenter) {
    if (root) root->presentViewController(prompt, true);
    return;
  }
  prompt->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  presenter->presentViewController(prompt, true);
  platform::Rect area = root && root->isViewLoaded() ? root->view()->bounds() : platform::Screen::main().bounds();
  if (platform::View* sheet = prompt->view()->superview()) {
    // Done after presenting, when the prompt can have a superview to resize. In an area of 1024 by
    // 768 the sheet's corner is at (312, 184): centred across, and 100 above the middle.
    sheet->setFrame(platform::Rect((area.width() - 400) * 0.5, (area.height() - 200) * 0.5 - 100, 400, 200));
  }
}

void BookmarkProvider::addItemToBookmark(const std::optional<std::string>& title) {
  // Without a title or a current page nothing is added or saved. An empty title is still a title
  // and is accepted.
  if (!title || !currentBookmarkData_) return;
  // A copy: the page may be added again, under another title or in another folder.
  auto entry = currentBookmarkData_->copy();
  entry->setTitle(*title);
  entry->setFolderpath(bookmarkPath_);
  // A pending move copied along would carry the new entry out of this folder at the next refresh.
  entry->setMovedfolderpath(std::nullopt);
  bookmarkData_.push_back(entry);
  archiveAndAnnounce();
}

void BookmarkProvider::createFolder(const std::string& name) {
  // Only this folder is searched, since the same name under another path makes a different folder.
  if (folderHoldsFolderNamed(bookmarkData_, bookmarkPath_, name)) {
    alert(platform::localized(kFolderExistsMessage));
    return;
  }
  bookmarkData_.push_back(std::make_shared<BookmarkData>(std::nullopt, name, true, bookmarkPath_));
  archiveAndAnnounce();
}

void BookmarkProvider::renameItemAtIndex(const std::string& name, int index) {
  int flat = mapRealIndex(index);
  if (validIndex(flat)) {
    auto& entry = *bookmarkData_[static_cast<std::size_t>(flat)];
    if (!entry.folder()) {
      entry.setTitle(name);
    } else if (entry.title() != name) {
      // Two folders of one name would share their contents from then on.
      if (folderHoldsFolderNamed(bookmarkData_, entry.folderpath(), name, flat)) {
        alert(platform::localized(kFolderExistsMessage));
        return;
      }
      // The entries inside hold the folder's name in their paths; a new title alone would leave
      // them at a path no row leads to.
      renameFolder(bookmarkData_, static_cast<std::size_t>(flat), name);
    }
  }
  // Also reached for a row without an entry: the unchanged list is then saved and announced.
  archiveAndAnnounce();
}

void BookmarkProvider::deleteItemAtIndex(int index) {
  int flat = mapRealIndex(index);
  if (validIndex(flat)) {
    if (bookmarkData_[static_cast<std::size_t>(flat)]->folder()) {
      // Erasing just the folder's entry would leave its contents in the list with no row leading
      // to them.
      removeFolder(bookmarkData_, static_cast<std::size_t>(flat));
    } else {
      bookmarkData_.erase(bookmarkData_.begin() + flat);
    }
  }
  archiveAndAnnounce();
}

void BookmarkProvider::moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                                int destinationIndex) {
  auto* target = dynamic_cast<BookmarkProvider*>(destination.get());
  // A negative destination index means into the destination folder, not to a place among its rows.
  // The bookmark is only marked with the new path here; applyPendingMoves carries the move out at
  // the next refresh.
  if (target && destinationIndex < 0) {
    int flat = mapRealIndex(index);
    if (!validIndex(flat)) {
      alert(platform::localized(kCannotMoveListsMessage));
      return;
    }
    auto& entry = *bookmarkData_[static_cast<std::size_t>(flat)];
    if (entry.folder()) {
      alert(platform::text::replaceAll(platform::localized(kCannotMoveFolderMessage), "%@", entry.title()));
    } else {
      entry.setMovedfolderpath(target->bookmarkPath());
    }
    // The mark must be saved, because a refresh loads the store and would lose it otherwise.
    // Nothing is announced on this path.
    BookmarkStore::archiveBookmark(bookmarkData_);
    return;
  }
  // Both rows are read as rows of this provider; the destination's own list plays no part in
  // reordering.
  int from = mapRealIndex(index);
  int to = mapRealIndex(destinationIndex);
  if (validIndex(from) && validIndex(to)) {
    auto entry = bookmarkData_[static_cast<std::size_t>(from)];
    bookmarkData_.erase(bookmarkData_.begin() + from);
    // `to` was worked out before the erase, so the entry ends at that flat position: moving 1 to 3
    // in A B C D gives A C D B. A move to the last position inserts at the end.
    bookmarkData_.insert(bookmarkData_.begin() + to, entry);
  }
  archiveAndAnnounce();
}

void BookmarkProvider::decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) {
  const auto& sub = item.subListProvider();
  // Told apart by the provider's type, because the row titles are localized. A bookmark row has no
  // sub-provider, matches neither cast and keeps its cell's image.
  const char* image = dynamic_cast<WebHistoryProvider*>(sub.get()) ? kHistoryImage
                      : dynamic_cast<TabViewsProvider*>(sub.get()) ? kCurrentTabsImage
                                                                   : nullptr;
  if (image && cell.imageView()) cell.imageView()->setImage(platform::Image::named(image));
}

void BookmarkProvider::closeListSelected() {
  platform::NotificationCenter::defaultCenter().post(kCancelBookmarkNotification, this);
}

}  // namespace tandor
