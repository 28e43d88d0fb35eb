/*
 * Shows a provider's rows as a stack of tables inside its own navigation controller, with a
 * toolbar underneath. Each table carries its provider, and the state of the screen is read from
 * the top table, so pushing a folder or going back switches provider without further bookkeeping.
 * Rows marked in edit mode are kept as row indexes in batchSet_, which the cells, the toolbar and
 * the batch operations share; they mean something only for the top table and its present rows.
 * Prompts and pickers answer later through a result method, which looks up the current provider
 * and marks again. After a change of level, edit mode or marks, updateToolbar has to run.
 */
#include "common/ListController.h"

#include <algorithm>

#include "common/TextPrompt.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace tandor {

using namespace platform;

namespace {
// One caption for a set of extensions, written in lower case without the dot because the lookup
// compares them exactly. `localised` says whether the caption is passed through localized or shown
// as it stands.
struct CaptionLine {
  std::vector<const char*> extensions;
  const char* caption;
  bool localised;
};

// Later lines win over earlier ones.
const std::vector<CaptionLine>& captionTable() {
  static const std::vector<CaptionLine> table = {
      {{"ods", "xls", "xlsx", "csv"}, "Spreadsheet", true},
      {{"odp", "ppt", "pptx"}, "Presentation", false},
      {{"odt", "doc", "docx", "rtf", "txt"}, "Text Document", true},
      {{"odg"}, "Drawing", true},
      {{"pdf"}, "PDF", true},
      {{"avi", "mpg", "flv", "ogm", "wmv", "dv", "mkv", "divx", "xvid", "webm", "vp8", "rm", "3gp"}, "Video", true},
      {{"mp4", "m4p", "mov", "mpv", "m4v"}, "Native Video", true},
      {{"mp3", "ogg", "aac", "wma", "ac3", "dts", "flac"}, "Audio", true},
      {{"m4a"}, "Native Audio", true},
      {{"bmp", "gif", "tif", "tiff", "png", "jpg", "jpeg", "pct", "eps", "emf", "wmf"}, "Image", true},
      {{"htm", "html"}, "Web Page", true},
      {{"zip", "rar"}, "Archive", true},
  };
  return table;
}
}  // namespace

// The text after the last dot is lower-cased and compared with each entry: "Report.XLSX" gives
// "xlsx" and so the localized "Spreadsheet". A title without a dot, or with an extension not in
// the table, gives an empty caption.
std::string captionForItemTitle(const std::string& title) {
  auto dot = title.rfind('.');
  if (dot == std::string::npos) return {};
  std::string extension = text::toLower(title.substr(dot + 1));
  std::string caption;
  for (const auto& line : captionTable()) {
    for (const char* e : line.extensions) {
      if (extension == e) caption = line.localised ? localized(line.caption) : line.caption;
    }
  }
  return caption;
}

// Only stores its arguments. The first level is built in viewDidLoad, since the button and
// observer closures need weak_from_this, which does not work until a shared pointer owns the
// screen.
ListController::ListController(std::string nibName, std::shared_ptr<IListProvider> rootProvider, std::string rootName,
                               std::vector<std::shared_ptr<Action>> actions)
    : ViewController(std::move(nibName)),
      rootProvider_(std::move(rootProvider)),
      rootName_(std::move(rootName)),
      actions_(std::move(actions)) {}

ListController::~ListController() {
  // The tables and the navigation controller may outlive this screen in someone's hands.
  if (listNav_) {
    // These objects were given a bare `this` as delegate and data source, so a table that lives on
    // would otherwise call into a destroyed screen. Each level has to be visited, not just the top
    // one.
    listNav_->setDelegate(nullptr);
    for (auto& level : listNav_->viewControllers()) {
      if (auto* table = dynamic_cast<TableView*>(level->isViewLoaded() ? level->view().get() : nullptr)) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
      }
    }
  }
}

// ---- Loading ----

void ListController::loadView() {
  Rect screen = Screen::main().bounds();
  auto view = std::make_shared<View>(screen);
  // The list area ends where the toolbar begins, kToolbarHeight above the bottom; the masks below
  // keep that split when the view is resized.
  listViewHolder_ = std::make_shared<View>(Rect(0, 0, screen.width(), screen.height() - kToolbarHeight));
  toolbar_ = std::make_shared<Toolbar>(Rect(0, screen.height() - kToolbarHeight, screen.width(), kToolbarHeight));
  // The screen is often shown in a smaller area (above a tab bar, in a popover): the lists take
  // the room left and the toolbar stays at its bottom, in sight.
  listViewHolder_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  toolbar_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
  // The closures made here and elsewhere in this class hold the screen weakly. The screen owns the
  // views that own the closures, so a shared pointer would form a cycle and the screen would never
  // be destroyed.
  std::weak_ptr<ViewController> self = weak_from_this();
  listViewHolder_->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([self](GestureRecognizer& r) {
    if (auto screen = std::static_pointer_cast<ListController>(self.lock())) screen->handleLongPress(r);
  }));
  view->addSubview(listViewHolder_);
  view->addSubview(toolbar_);
  setView(view);
}

void ListController::viewDidLoad() {
  toolbar_->setTintColor(Color::white());
  // Has to come before the lines below: with no navigation controller yet, this call creates
  // listNav_, whose view is then fitted into the holder.
  newListWithName(rootProvider_, rootName_);
  Rect holder = listViewHolder_->frame();
  listNav_->view()->setFrame(Rect(0, 0, holder.width(), holder.height()));
  listNav_->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  listViewHolder_->addSubview(listNav_->view());
  updateToolbar();
  std::weak_ptr<ViewController> self = weak_from_this();
  // The returned registration is kept in a member and dropped in viewDidUnload, so that updates
  // stop once the views are gone.
  updateObserver_ =
      NotificationCenter::defaultCenter().addObserver(ListProviderUpdateNotification, [self](const Notification&) {
        if (auto screen = std::static_pointer_cast<ListController>(self.lock())) screen->refresh();
      });
}

// Undoes viewDidLoad, the observer first so that no update meets half-removed views. Clearing
// listNav_ also matters for the next load: newListWithName creates a root level only when it is
// null and would push otherwise.
void ListController::viewDidUnload() {
  updateObserver_.reset();
  listViewHolder_.reset();
  toolbar_.reset();
  // The stack starts again from the root when the view loads again.
  listNav_.reset();
  batchSet_.reset();
}

// The screen may be asked to appear before a stack exists; with one, the rows are fetched again
// since they may have changed while it was covered.
void ListController::viewWillAppear(bool) {
  if (listNav_) refresh();
}

// Builds one level: a plain view controller whose view is the table. The first call makes it the
// root of a new navigation controller; later calls push it, which is how folders open. The table
// keeps the provider, so no list of providers is needed beside the stack.
void ListController::newListWithName(const std::shared_ptr<IListProvider>& provider, const std::string& name) {
  auto level = std::make_shared<ViewController>();
  level->setTitle(name);
  auto table = std::make_shared<ListTableView>(provider, listViewHolder_ ? listViewHolder_->bounds() : Rect());
  table->setAllowsSelectionDuringEditing(true);
  // A height of -1 means that none was set and leaves the table's own default.
  if (rowHeight_ != -1.0) table->setRowHeight(rowHeight_);
  table->setDataSource(this);
  table->setDelegate(this);
  level->setView(table);
  if (listNav_) {
    listNav_->pushViewController(level, true);
    return;
  }
  listNav_ = std::make_shared<NavigationController>(level);
  listNav_->navigationBar()->setBarStyle(BarStyle::Black);
  listNav_->navigationBar()->setBackgroundColor(Color::black());
  listNav_->navigationBar()->setTintColor(Color::white());
  // Set once for the whole stack; the callback then refreshes the level shown after each push or
  // return.
  listNav_->setDelegate(this);
}

// ---- State ----

ListTableView* ListController::currentListTable() const {
  // Null before the view loads or when the top level shows something other than a list table. The
  // other methods take null as "nothing to do", so callers must check it.
  if (!listNav_ || !listNav_->topViewController()) return nullptr;
  return dynamic_cast<ListTableView*>(listNav_->topViewController()->view().get());
}

// The bare pointer lasts only as long as the table that holds the provider. Code that calls out
// for longer, such as the move and copy loops, takes currentProviderPointer instead.
IListProvider* ListController::currentProvider() const { return currentProviderPointer().get(); }

std::shared_ptr<IListProvider> ListController::currentProviderPointer() const {
  auto* table = currentListTable();
  return table ? table->provider() : nullptr;
}

std::vector<std::shared_ptr<ListItem>> ListController::currentItems() const {
  auto* provider = currentProvider();
  return provider ? provider->getItems() : std::vector<std::shared_ptr<ListItem>>{};
}

// The provider reloads before the table does, because the table builds its cells from getItems.
// Marks are left alone, so they refer to whatever rows now stand at those positions.
void ListController::refresh() {
  auto* table = currentListTable();
  if (!table) return;
  if (table->provider()) table->provider()->refresh();
  table->reloadData();
}

bool ListController::isEditing() const {
  auto* table = currentListTable();
  return table && table->isEditing();
}

// Answers -1 without a selection; selectedItem turns that, or a row beyond the present items, into
// null.
int ListController::selectedIndex() const {
  auto* table = currentListTable();
  auto selected = table ? table->indexPathForSelectedRow() : std::nullopt;
  return selected ? selected->row : -1;
}

std::shared_ptr<ListItem> ListController::selectedItem() const {
  int index = selectedIndex();
  auto items = currentItems();
  return index >= 0 && index < static_cast<int>(items.size()) ? items[index] : nullptr;
}

// Empty outside edit mode. Marks beyond the present rows are skipped, so the answer can be shorter
// than the set of marks.
std::vector<std::shared_ptr<ListItem>> ListController::getSelectedItems() const {
  std::vector<std::shared_ptr<ListItem>> selected;
  if (!batchSet_ || !isEditing()) return selected;
  auto items = currentItems();
  for (int index : *batchSet_) {
    if (index >= 0 && index < static_cast<int>(items.size())) selected.push_back(items[index]);
  }
  return selected;
}

// Joins the selected row of each level from the root up: "Docs" selected in the root and "a.txt"
// in the level above it give "/Docs/a.txt". Lower levels keep their selection while a folder is
// open, and a level without one adds nothing.
std::string ListController::getCurrentPath() const {
  std::string path;
  if (!listNav_) return path;
  for (const auto& level : listNav_->viewControllers()) {
    auto* table = dynamic_cast<ListTableView*>(level->view().get());
    auto selected = table ? table->indexPathForSelectedRow() : std::nullopt;
    if (!selected || !table->provider()) continue;
    auto items = table->provider()->getItems();
    if (selected->row < static_cast<int>(items.size())) path += "/" + items[selected->row]->description();
  }
  return path;
}

void ListController::scrollToTop() {
  if (auto* table = currentListTable()) table->scrollRectToVisible(Rect(0, 0, 1, 1), true);
}

// Answers only when exactly one row is marked; rename uses it both to open the prompt and to apply
// the result.
std::optional<int> ListController::singleMarkedIndex() const {
  if (!batchSet_ || batchSet_->size() != 1) return std::nullopt;
  return *batchSet_->begin();
}

// ---- Toolbar ----

std::shared_ptr<BarButtonItem> ListController::textButton(const std::string& title, void (ListController::*action)()) {
  std::weak_ptr<ViewController> self = weak_from_this();
  return BarButtonItem::withTitle(localized(title), BarButtonItemStyle::Bordered, [self, action](BarButtonItem&) {
    if (auto screen = std::static_pointer_cast<ListController>(self.lock())) ((*screen).*action)();
  });
}

// Unlike textButton, it takes the title ready for display, so callers localise it themselves. It
// also hands the button to the handler, which needs it to anchor a popover or to read its title.
std::shared_ptr<BarButtonItem> ListController::senderButton(const std::string& title,
                                                            void (ListController::*action)(BarButtonItem&)) {
  std::weak_ptr<ViewController> self = weak_from_this();
  return BarButtonItem::withTitle(title, BarButtonItemStyle::Bordered, [self, action](BarButtonItem& sender) {
    if (auto screen = std::static_pointer_cast<ListController>(self.lock())) ((*screen).*action)(sender);
  });
}

// Builds the whole button row anew from the top level's provider, edit mode, selection and marks.
// Nothing is adjusted in place, so each method that changes one of these calls it afterwards. It
// does nothing when there is no list, provider or toolbar.
void ListController::updateToolbar() {
  auto* table = currentListTable();
  auto* provider = currentProvider();
  if (!table || !provider || !toolbar_) return;
  auto& navItem = listNav_->topViewController()->navigationItem();
  std::weak_ptr<ViewController> self = weak_from_this();
  auto forSelf = [self](void (ListController::*action)()) {
    return [self, action](BarButtonItem&) {
      if (auto screen = std::static_pointer_cast<ListController>(self.lock())) ((*screen).*action)();
    };
  };
  bool rowSelected = table->indexPathForSelectedRow().has_value();
  // Compares identity, not content: a second provider for the same folder does not count as the
  // root.
  bool isRoot = provider == rootProvider_.get();
  std::size_t marked = batchSet_ ? batchSet_->size() : 0;
  std::vector<std::shared_ptr<BarButtonItem>> items;
  auto addWithFixed = [&](std::shared_ptr<BarButtonItem> item) {
    items.push_back(std::move(item));
    items.push_back(BarButtonItem::fixedSpace());
  };
  // An owner action appears only if it applies to this provider and is shown in the current mode.
  // In edit mode it stays visible but disabled until a row is marked.
  auto ownerButtons = [&](bool editing) {
    for (const auto& action : actions_) {
      if (!action->appliesTo(*provider, isRoot) || !action->isShown(editing, rowSelected)) continue;
      auto button = senderButton(action->description(), &ListController::actionSelected);
      if (editing) button->setEnabled(marked > 0);
      addWithFixed(button);
    }
  };

  if (table->isEditing()) {
    items.push_back(BarButtonItem::flexibleSpace());
    ownerButtons(true);
    if (provider->canRename()) {
      auto rename = textButton("Rename", &ListController::renameSelected);
      // Rename needs exactly one mark, while Move and Copy need at least one: with two rows
      // marked, Rename is disabled and the other two are enabled.
      rename->setEnabled(marked == 1);
      addWithFixed(rename);
    }
    if (provider->canMove()) {
      auto move = senderButton(localized("Move"), &ListController::moveSelected);
      move->setEnabled(marked > 0);
      addWithFixed(move);
    }
    if (provider->canCopy()) {
      bool local = dynamic_cast<LocalFolderProvider*>(provider) != nullptr;
      auto copy = senderButton(localized(local ? "Copy" : "Download"), &ListController::copySelected);
      copy->setEnabled(marked > 0);
      addWithFixed(copy);
    }
    auto done = BarButtonItem::withSystemItem(BarButtonSystemItem::Done, forSelf(&ListController::doneSelected));
    // On the phone, Done takes the right side of the navigation bar; the pad has it at the end of
    // the toolbar.
    if (Device::isPad()) {
      items.push_back(done);
    } else {
      navItem.setRightBarButtonItem(done);
    }
  } else {
    if (!Device::isPad()) {
      // Passing null matters here: it removes the Done button that edit mode left behind.
      navItem.setRightBarButtonItem(
          provider->implementsCloseListSelected() ? textButton("Close", &ListController::closeSelected) : nullptr);
    }
    if (provider->canCreateFolders()) addWithFixed(textButton("New Folder", &ListController::newFolderSelected));
    if (provider->canAdd()) addWithFixed(textButton("Add", &ListController::addSelected));
    if (provider->canUpload()) addWithFixed(senderButton(localized("   Upload   "), &ListController::uploadSelected));
    // Set after Close, so on the phone a provider offering both shows Sign Out in that one place.
    if (provider->canLogout()) navItem.setRightBarButtonItem(textButton("Sign Out", &ListController::logoutSelected));
    ownerButtons(false);
    if (provider->canEdit()) {
      items.push_back(BarButtonItem::flexibleSpace());
      items.push_back(textButton("Manage", &ListController::editSelected));
    }
    if (provider->canCancel()) {
      items.push_back(BarButtonItem::flexibleSpace());
      items.push_back(
          BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel, forSelf(&ListController::cancelSelected)));
    }
  }
  toolbar_->setItems(std::move(items), true);
}

// ---- Rows ----

int ListController::tableViewNumberOfRowsInSection(TableView& table, int) {
  // Asks the provider of the calling table, not the current one: tables of lower levels use this
  // screen as their data source too and must keep getting their own rows.
  auto* list = dynamic_cast<ListTableView*>(&table);
  return list && list->provider() ? static_cast<int>(list->provider()->getItems().size()) : 0;
}

std::shared_ptr<TableViewCell> ListController::tableViewCellForRowAtIndexPath(TableView& table, IndexPath ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle);
  auto* list = dynamic_cast<ListTableView*>(&table);
  auto provider = list ? list->provider() : nullptr;
  auto items = provider ? provider->getItems() : std::vector<std::shared_ptr<ListItem>>{};
  // A row the provider no longer has gets an empty cell.
  if (ip.row < 0 || ip.row >= static_cast<int>(items.size()) || !items[ip.row]) return cell;
  auto& item = *items[ip.row];
  cell->textLabel()->setText(item.description());
  cell->detailTextLabel()->setText(captionForItemTitle(item.description()));
  cell->setTag(ip.row);
  if (item.isFolder()) cell->setAccessoryType(TableViewCellAccessoryType::DetailDisclosureButton);
  cell->setShowsReorderControl(provider->canReorder());
  // Runs after the standard text, accessory and reorder control are set, so the provider can
  // override them; the check mark is set later and stays under this screen's control.
  provider->decorateItemCellItem(*cell, item);
  // The marks are plain row numbers, so without the table comparison row 2 of a lower level would
  // show the check mark of row 2 on top.
  bool marked = batchSet_ && batchSet_->count(ip.row) && &table == currentListTable();
  cell->setEditingAccessoryType(marked ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
  return cell;
}

void ListController::tableViewDidSelectRowAtIndexPath(TableView& table, IndexPath ip) {
  // The delegate may close this screen during the call; the extra reference keeps it alive until
  // the toolbar has been updated.
  auto keep = shared_from_this();
  int r = ip.row;
  if (table.isEditing()) {
    if (!batchSet_) batchSet_.emplace();
    // A tap toggles the mark: the insert succeeds for an unmarked row and fails for a marked one,
    // which is then erased. Tapping row 3 twice therefore leaves the set as it was. The cell is
    // changed directly, without reloading the table.
    bool adding = batchSet_->insert(r).second;
    if (!adding) batchSet_->erase(r);
    if (auto cell = table.cellForRowAtIndexPath(ip)) {
      cell->setEditingAccessoryType(adding ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
    }
  } else {
    auto* list = dynamic_cast<ListTableView*>(&table);
    auto items = list && list->provider() ? list->provider()->getItems() : std::vector<std::shared_ptr<ListItem>>{};
    if (r >= 0 && r < static_cast<int>(items.size()) && items[r]) {
      auto item = items[r];
      // A folder opens as a new level with its own provider; any other row goes to the delegate,
      // and without a delegate nothing happens.
      if (item->isFolder()) {
        newListWithName(item->subListProvider(), item->description());
      } else if (delegate_) {
        delegate_->itemSelectedFromController(item, *this);
      }
    }
  }
  updateToolbar();
}

void ListController::tableViewAccessoryButtonTappedForRowWithIndexPath(TableView& table, IndexPath ip) {
  // The disclosure button acts like a tap on the row, so in edit mode it toggles the mark too.
  tableViewDidSelectRowAtIndexPath(table, ip);
}

TableViewCellEditingStyle ListController::tableViewEditingStyleForRowAtIndexPath(TableView& table, IndexPath) {
  auto* list = dynamic_cast<ListTableView*>(&table);
  bool deletable = list && list->provider() && list->provider()->canDelete();
  // The answer comes from the provider's canDelete, which the commit method below checks again
  // before deleting.
  return deletable ? TableViewCellEditingStyle::Delete : TableViewCellEditingStyle::None;
}

void ListController::tableViewCommitEditingStyleForRowAtIndexPath(TableView& table, TableViewCellEditingStyle style,
                                                                  IndexPath ip) {
  auto* list = dynamic_cast<ListTableView*>(&table);
  auto provider = list ? list->provider() : nullptr;
  if (style != TableViewCellEditingStyle::Delete || !provider || !provider->canDelete()) return;
  // The row is checked against the provider's present items, which may have become fewer since the
  // table was drawn.
  if (ip.row < 0 || ip.row >= static_cast<int>(provider->getItems().size())) return;
  provider->deleteItemAtIndex(ip.row);
  // Show what the provider has now, whether or not the row went; marks of other rows would
  // point at moved rows, so they are dropped.
  table.reloadData();
  if (batchSet_ && &table == currentListTable()) batchSet_->clear();
  updateToolbar();
}

bool ListController::tableViewCanMoveRowAtIndexPath(TableView& table, IndexPath) {
  auto* list = dynamic_cast<ListTableView*>(&table);
  return list && list->provider() && list->provider()->canReorder();
}

void ListController::tableViewMoveRowAtIndexPathToIndexPath(TableView& table, IndexPath from, IndexPath to) {
  auto* list = dynamic_cast<ListTableView*>(&table);
  // Source and destination are the same provider and the target is a real index, which the
  // provider contract treats as a reorder.
  if (list && list->provider()) list->provider()->moveItemAtIndexToAtIndex(from.row, list->provider(), to.row);
}

void ListController::navigationControllerDidShowViewControllerAnimated(NavigationController&, ViewController&, bool) {
  // Marks belong to the level that was in edit mode: going back a level ends them.
  if (!isEditing()) batchSet_.reset();
  // Comes after the marks are dropped, because the rebuilt cells read them. It also makes a level
  // that comes back into view show changes made in a deeper one.
  refresh();
  updateToolbar();
}

// Reacts to Began alone, so one press reports once. The recognizer sits on the holder rather than
// on a table and so serves each level; the point is converted to the top table's coordinates to
// find the row. Folders and empty space are ignored.
void ListController::handleLongPress(GestureRecognizer& recognizer) {
  if (recognizer.state() != GestureRecognizerState::Began || !delegate_) return;
  auto* table = currentListTable();
  if (!table) return;
  auto ip = table->indexPathForRowAtPoint(recognizer.locationInView(table));
  if (!ip) return;
  auto items = currentItems();
  if (ip->row >= static_cast<int>(items.size()) || !items[ip->row] || items[ip->row]->isFolder()) return;
  auto keep = shared_from_this();
  delegate_->longPressFromController(items[ip->row], *this);
}

// ---- Edit mode ----

void ListController::editSelected() {
  auto* table = currentListTable();
  if (!table) return;
  // Refreshing first makes the marks that follow refer to the newest rows. The empty set created
  // below says that marking has begun, whereas no set at all means no edit mode.
  refresh();
  table->setEditing(true, true);
  batchSet_.emplace();
  updateToolbar();
}

// Discards the marks together with edit mode, so a batch operation must finish with them before
// calling this.
void ListController::doneSelected() {
  auto* table = currentListTable();
  if (!table) return;
  table->setEditing(false, true);
  batchSet_.reset();
  updateToolbar();
}

// ---- Prompts and pickers ----

ViewController* ListController::rootScreen() {
  Window* window = Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // Falls back to this screen when there is no key window or it has no root, so callers can
  // present without a null check.
  return root ? root.get() : this;
}

void ListController::dismissTempPopover() {
  if (tempPopover_) tempPopover_->dismiss(true);
}

// Shows the prompt and returns at once; the text reaches the `result` method later, if the screen
// still exists. An answer without text makes the result methods change nothing. The phone presents
// from the root screen, the pad from this one as a small sheet.
void ListController::showTextPrompt(const std::string& prompt, const std::string& initialText,
                                    void (ListController::*result)(const std::optional<std::string>&)) {
  std::weak_ptr<ViewController> self = weak_from_this();
  auto textPrompt = std::make_shared<TextPrompt>(localized("TextPrompt"), localized(prompt), initialText,
                                                 [self, result](const std::optional<std::string>& text) {
                                                   auto screen = std::static_pointer_cast<ListController>(self.lock());
                                                   if (screen) ((*screen).*result)(text);
                                                 });
  textPrompt->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  if (!Device::isPad()) {
    rootScreen()->presentViewController(textPrompt, true);
    return;
  }
  textPrompt->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
  presentViewController(textPrompt, true);
  // A small sheet, a little above the middle of the root screen.
  ViewController* root = rootScreen();
  Rect area = root->isViewLoaded() ? root->view()->bounds() : Screen::main().bounds();
  // The sheet has a superview only once it is presented, so the frame is set last. In a 1024 by
  // 768 area it gets x = (1024 - 400) / 2 = 312 and y = (768 - 200) / 2 - 100 = 184.
  if (View* sheet = textPrompt->view()->superview()) {
    sheet->setFrame(Rect((area.width() - 400) / 2, (area.height() - 200) / 2 - 100, 400, 200));
  }
}

void ListController::renameSelected() {
  // The one marked row: with several marked, which to rename is unclear.
  auto index = singleMarkedIndex();
  auto items = currentItems();
  if (!index || *index >= static_cast<int>(items.size()) || !items[*index]) return;
  showTextPrompt("What is the new name?", items[*index]->description(), &ListController::renameResult);
}

void ListController::renameResult(const std::optional<std::string>& name) {
  // Mark and provider are looked up again rather than carried over from renameSelected, since the
  // list may have changed while the prompt was open. The rename is skipped if the mark is gone or
  // lies beyond the present rows.
  auto index = singleMarkedIndex();
  auto* provider = currentProvider();
  if (name && index && provider && *index < static_cast<int>(provider->getItems().size())) {
    provider->renameItemAtIndex(*name, *index);
    refresh();
  }
  dismissTempPopover();
}

void ListController::newFolderSelected() {
  showTextPrompt("Enter new folder name:", "", &ListController::newFolderResult);
}

void ListController::newFolderResult(const std::optional<std::string>& name) {
  auto* table = currentListTable();
  if (name && table && table->provider()) {
    table->provider()->createFolder(*name);
    // A reload without a provider refresh is enough, because createFolder has to include the new
    // folder in getItems at once.
    table->reloadData();
  }
  dismissTempPopover();
}

// Opens the folder tree from the root provider, so any folder can be chosen whatever level is
// showing. The purpose picks the prompt and the method that receives the answer.
void ListController::showTreePicker(PickerPurpose purpose, BarButtonItem& sender) {
  static const char* prompts[] = {"Select folder to move to", "Select folder to copy to", "Select file to upload"};
  static void (ListController::*results[])(const TreeViewController::Answer&) = {
      &ListController::moveLocationSelected, &ListController::copyLocationSelected,
      &ListController::uploadLocationSelected};
  // The purpose's number indexes both arrays above, so they have to follow the order of the
  // enumerators: move, copy, upload.
  int which = static_cast<int>(purpose);
  std::weak_ptr<ViewController> self = weak_from_this();
  auto result = results[which];
  auto picker = std::make_shared<TreeViewController>(
      "TreeViewController", localized(prompts[which]), rootProvider_, rootName_,
      [self, result](const TreeViewController::Answer& answer) {
        if (auto screen = std::static_pointer_cast<ListController>(self.lock())) ((*screen).*result)(answer);
      },
      purpose == PickerPurpose::Upload);
  if (!Device::isPad()) {
    rootScreen()->presentViewController(picker, true);
    return;
  }
  if (purpose == PickerPurpose::Upload && tempPopover_ && tempPopover_->isPopoverVisible()) tempPopover_->dismiss(true);
  // The member keeps the popover alive while it is on screen and lets the result methods dismiss
  // it.
  tempPopover_ = std::make_shared<PopoverController>(picker);
  tempPopover_->presentFromBarButtonItem(sender, PopoverArrowDirectionAny, true);
}

void ListController::moveSelected(BarButtonItem& sender) { showTreePicker(PickerPurpose::Move, sender); }
void ListController::copySelected(BarButtonItem& sender) { showTreePicker(PickerPurpose::Copy, sender); }
void ListController::uploadSelected(BarButtonItem& sender) { showTreePicker(PickerPurpose::Upload, sender); }

// Acts only if the answer is a folder and marks still exist; otherwise it just closes the picker.
// The shared pointer keeps the provider alive while the rows are handed over.
void ListController::moveLocationSelected(const TreeViewController::Answer& answer) {
  auto* destination = std::get_if<std::shared_ptr<IListProvider>>(&answer);
  auto provider = currentProviderPointer();
  if (destination && *destination && provider && batchSet_) {
    // Marks {1, 4} are moved as rows 1 and 4 of the same answer: the provider keeps its row
    // positions until its next refresh, so that has to wait until the loop is done. The loop runs
    // over a copy because callbacks during a move could change batchSet_. The -1 asks for no
    // particular position.
    for (int index : std::set<int>(*batchSet_)) provider->moveItemAtIndexToAtIndex(index, *destination, -1);
    doneSelected();
    refresh();
  }
  dismissTempPopover();
}

void ListController::copyLocationSelected(const TreeViewController::Answer& answer) {
  auto* destination = std::get_if<std::shared_ptr<IListProvider>>(&answer);
  auto provider = currentProviderPointer();
  if (destination && *destination && provider && batchSet_) {
    // Follows the same order as the move: all rows first, then the end of edit mode, then the
    // refresh.
    for (int index : std::set<int>(*batchSet_)) provider->copyItemAtIndexToAtIndex(index, *destination, -1);
    doneSelected();
    refresh();
  }
  dismissTempPopover();
}

void ListController::uploadLocationSelected(const TreeViewController::Answer& answer) {
  // A file is uploaded; a folder goes to the provider too, which tells the user what it can do.
  if (auto* provider = currentProvider()) {
    // The answer holds either the path of a local file or a folder's provider, and each kind goes
    // to its own upload method. Marks play no part here.
    if (auto* path = std::get_if<std::string>(&answer)) {
      provider->uploadItemAtIndex(*path);
    } else if (auto* folder = std::get_if<std::shared_ptr<IListProvider>>(&answer); folder && *folder) {
      provider->uploadFolder(*folder);
    }
  }
  dismissTempPopover();
}

// ---- Other buttons ----

void ListController::logoutSelected() {
  if (auto* provider = currentProvider()) provider->logoutRemoteProvider(std::nullopt);
  // Returns to the root because the deeper levels belong to the account just left; showing the
  // root then refreshes it and its toolbar.
  if (listNav_) listNav_->popToRootViewController(true);
}

void ListController::addSelected() {
  if (auto* provider = currentProvider()) provider->addItemToList();
}

void ListController::closeSelected() {
  auto* provider = currentProvider();
  // Asks again although the button is shown only for such providers, since the current level may
  // have changed since the toolbar was built.
  if (provider && provider->implementsCloseListSelected()) provider->closeListSelected();
}

void ListController::cancelSelected() { dismissViewController(true); }

void ListController::actionSelected(BarButtonItem& sender) {
  if (!delegate_) return;
  auto keep = shared_from_this();
  // The delegate gets the title to tell the actions apart, and the selected item, which is null
  // when no row is selected. The reference taken above keeps the screen alive if the delegate lets
  // go of it.
  delegate_->actionSelectedActionItemFromController(sender, sender.title(), selectedItem(), *this);
}

}  // namespace tandor
