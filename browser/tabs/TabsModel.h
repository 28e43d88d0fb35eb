#pragma once
// The browser's open tabs in their order and which of them is active, with the tabs file.
// Every change to the list or to the selection goes through here, and the model observes each
// tab it holds, so the observers (the tab strip, the browser screen and its commands) hear at
// once of a change to the list, to the selection or to a tab's page, history position or loading
// state: whoever shows tabs or decides from the active tab's state reads it from this model.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "browser/tabs/BrowserObject.h"

namespace tandor {

// The tabs file in the documents folder and its root key.
inline constexpr const char* kWebViewsFile = "webviews.plist";
inline constexpr const char* kWebViewsKey = "webviews";

class TabsModelObserver {
 public:
  virtual ~TabsModelObserver() = default;
  // `tab` became the active tab; `index` is its position, nullopt when it is not in the list.
  virtual void tabsModelActiveTabChanged(const std::shared_ptr<BrowserObject>& tab, std::optional<std::size_t> index) {
    (void)tab;
    (void)index;
  }
  // Tabs were added, removed or moved, or a tab's page, history or loading state changed.
  virtual void tabsModelTabsChanged() {}
};

class TabsModel : private BrowserObjectObserver {
 public:
  using Tabs = std::vector<std::shared_ptr<BrowserObject>>;

  TabsModel() = default;
  // The tabs, which may outlive the model, stop telling it their changes.
  ~TabsModel() override;
  TabsModel(const TabsModel&) = delete;
  TabsModel& operator=(const TabsModel&) = delete;

  const Tabs& tabs() const { return tabs_; }
  std::size_t size() const { return tabs_.size(); }
  bool empty() const { return tabs_.empty(); }
  std::shared_ptr<BrowserObject> active() const { return active_.lock(); }
  std::optional<std::size_t> indexOf(const BrowserObject* tab) const;
  // The active tab while it is in the list, else the first tab (nullptr without tabs).
  std::shared_ptr<BrowserObject> activeOrFirst() const;
  // The tab whose content view is `content`, or nullptr.
  std::shared_ptr<BrowserObject> tabShowing(const platform::View& content) const;

  void append(std::shared_ptr<BrowserObject> tab);
  // Takes the tab at `index` out of the list (nullptr for an index outside it). When it was the
  // active tab, the tab before it (or the last one) becomes active.
  std::shared_ptr<BrowserObject> removeAt(std::size_t index);
  // Moves the tab at `from` to `to`; indexes outside the list change nothing.
  void move(std::size_t from, std::size_t to);
  void activate(const std::shared_ptr<BrowserObject>& tab);
  // Marks as shown the tabs that a mode of `slots` slots shows around the active tab.
  void showAroundActive(std::size_t slots);

  // Replaces the tabs with those of the tabs file at `path`; false, and nothing changed, when
  // the file is missing, unreadable or holds no tab. A file without a shown tab shows its first.
  bool load(const std::filesystem::path& path);
  bool save(const std::filesystem::path& path) const;
  // Replaces the tabs, without a file (an empty list keeps the selection as it is).
  void setTabs(Tabs tabs);

  // Observers are not owned: each removes itself before it dies.
  void addObserver(TabsModelObserver* observer);
  void removeObserver(TabsModelObserver* observer);

 private:
  void browserObjectChanged(BrowserObject& tab) override;
  // The model hears the tab's changes from now on, or no more.
  void hold(BrowserObject& tab) { tab.setObserver(this); }
  void release(BrowserObject& tab);
  void tellTabsChanged();
  template <typename Call>
  void tellObservers(Call call);

  Tabs tabs_;
  std::weak_ptr<BrowserObject> active_;
  std::vector<TabsModelObserver*> observers_;
};

}  // namespace tandor
