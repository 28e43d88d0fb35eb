#pragma once
// Providers and an owner written for the list-screen tests: a folder provider whose
// capabilities, rows and kind the test chooses, recording every call the screens make.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/IListProvider.h"
#include "common/ListControllerDelegate.h"
#include "platform/foundation/Text.h"

namespace tandor::testing {

struct Capabilities {
  bool edit = false, del = false, move = false, copy = false, reorder = false, rename = false, createFolders = false,
       cancel = false, upload = false, logout = false, add = false, close = false;
};

// Capability sets of the provider kinds the system has.
inline Capabilities localFolderCapabilities() {
  Capabilities c;
  c.edit = c.del = c.move = c.rename = c.copy = c.createFolders = true;
  return c;
}

inline Capabilities remoteAccountCapabilities() {
  Capabilities c;
  c.edit = c.del = c.copy = c.upload = c.logout = true;
  c.close = true;
  return c;
}

template <class Kind>
class RecordingProvider : public Kind, public std::enable_shared_from_this<RecordingProvider<Kind>> {
 public:
  RecordingProvider(Capabilities caps, std::string path = "/docs") : caps_(caps), path_(std::move(path)) {}

  // Rows are added to the source; getItems shows them after the next refresh (or at once
  // before the first one).
  std::shared_ptr<ListItem> addFile(const std::string& name) {
    auto item = std::make_shared<ListItem>();
    item->setDescription(name);
    source_.push_back(item);
    if (refreshCount == 0) cached_ = source_;
    return item;
  }
  void removeAllRows() { source_.clear(), cached_.clear(); }
  std::shared_ptr<ListItem> addFolder(const std::string& name, std::shared_ptr<IListProvider> sub) {
    auto item = addFile(name);
    item->setSubListProvider(std::move(sub));
    return item;
  }

  bool canEdit() override { return caps_.edit; }
  bool canDelete() override { return caps_.del; }
  bool canMove() override { return caps_.move; }
  bool canCopy() override { return caps_.copy; }
  bool canReorder() override { return caps_.reorder; }
  bool canRename() override { return caps_.rename; }
  bool canCreateFolders() override { return caps_.createFolders; }
  bool canCancel() override { return caps_.cancel; }
  bool canUpload() override { return caps_.upload; }
  bool canLogout() override { return caps_.logout; }
  bool canAdd() override { return caps_.add; }
  bool implementsCloseListSelected() const override { return caps_.close; }

  void refresh() override {
    ++refreshCount;
    cached_ = source_;
  }
  std::vector<std::shared_ptr<ListItem>> getItems() override { return cached_; }
  void deleteItemAtIndex(int index) override {
    record(platform::text::format("delete %d", index));
    if (keepsDeletedRows || index < 0 || index >= static_cast<int>(cached_.size())) return;
    source_.erase(std::find(source_.begin(), source_.end(), cached_[index]));
    cached_.erase(cached_.begin() + index);
  }
  void createFolder(const std::string& name) override {
    record("createFolder " + name);
    addFolder(name, nullptr);
    cached_ = source_;
  }
  void renameItemAtIndex(const std::string& name, int index) override {
    record(platform::text::format("rename %d %s", index, name.c_str()));
  }
  void moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int at) override {
    record(platform::text::format("move %d %s %d", index, nameOf(destination).c_str(), at));
  }
  void copyItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int at) override {
    record(platform::text::format("copy %d %s %d", index, nameOf(destination).c_str(), at));
  }
  void uploadItemAtIndex(const std::string& path) override { record("upload " + path); }
  void uploadFolder(const std::shared_ptr<IListProvider>& folder) override { record("uploadFolder " + nameOf(folder)); }
  void logoutRemoteProvider(const std::optional<std::string>& account) override {
    record(account ? "logout " + *account : "logout nil");
  }
  void addItemToList() override { record("add"); }
  void closeListSelected() override { record("close"); }

  // The folder path: a local folder's answer to LocalFolderProvider::path, which it overrides for
  // that kind alone (the other kinds have no path), so it cannot be marked as overriding.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsuggest-override"
  std::string path() const { return path_; }
#pragma GCC diagnostic pop

  std::string name = "P";
  std::vector<std::string> calls;
  int refreshCount = 0;
  bool keepsDeletedRows = false;  // a provider whose delete fails

 private:
  void record(const std::string& call) { calls.push_back(name + ": " + call); }
  static std::string nameOf(const std::shared_ptr<IListProvider>& p) {
    if (auto* r = dynamic_cast<RecordingProvider<LocalFolderProvider>*>(p.get())) return r->name;
    if (auto* r = dynamic_cast<RecordingProvider<IListProvider>*>(p.get())) return r->name;
    if (auto* r = dynamic_cast<RecordingProvider<BookmarkFolderProvider>*>(p.get())) return r->name;
    return p ? "?" : "nil";
  }

  Capabilities caps_;
  std::string path_;
  std::vector<std::shared_ptr<ListItem>> source_, cached_;
};

// A folder of local files (its path answers the picker's file rows).
using LocalProvider = RecordingProvider<LocalFolderProvider>;
// A provider of no kind the screens know (a network or cloud folder).
using OtherProvider = RecordingProvider<IListProvider>;
using BookmarkProvider = RecordingProvider<BookmarkFolderProvider>;

class RecordingOwner : public ListControllerDelegate {
 public:
  void itemSelectedFromController(const std::shared_ptr<ListItem>& item, ListController&) override {
    events.push_back("selected " + item->description());
  }
  void longPressFromController(const std::shared_ptr<ListItem>& item, ListController&) override {
    events.push_back("longPress " + item->description());
  }
  void actionSelectedActionItemFromController(platform::BarButtonItem&, const std::string& action,
                                              const std::shared_ptr<ListItem>& item, ListController&) override {
    events.push_back("action " + action + " " + (item ? item->description() : "nil"));
  }
  std::vector<std::string> events;
};

}  // namespace tandor::testing
