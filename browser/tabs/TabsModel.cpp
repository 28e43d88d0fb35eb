/*
 * Keeps the ordered list of tabs and the active one, and passes changes on to its own observers.
 * Changes to the list and changes that a tab reports about itself end in the same call, which does
 * not say which tab changed. Tabs join through hold and leave through release, so that a tab does
 * not keep a plain pointer to a model that no longer lists it. load and save carry the list from
 * and to a file.
 */
#include "browser/tabs/TabsModel.h"

#include <algorithm>

#include "browser/layout/ShownTabs.h"

namespace tandor {

TabsModel::~TabsModel() {
  // Tabs are shared and may outlive the model, so each must drop its pointer to it.
  for (const auto& tab : tabs_) release(*tab);
}

std::optional<std::size_t> TabsModel::indexOf(const BrowserObject* tab) const {
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i].get() == tab) return i;
  }
  return std::nullopt;
}

std::shared_ptr<BrowserObject> TabsModel::activeOrFirst() const {
  auto tab = active();
  // The active tab counts only while it is in the list; otherwise the first tab stands in.
  if (tab && indexOf(tab.get())) return tab;
  return tabs_.empty() ? nullptr : tabs_.front();
}

std::shared_ptr<BrowserObject> TabsModel::tabShowing(const platform::View& content) const {
  for (const auto& tab : tabs_) {
    if (tab->browser().get() == &content) return tab;
  }
  return nullptr;
}

void TabsModel::append(std::shared_ptr<BrowserObject> tab) {
  hold(*tab);
  tabs_.push_back(std::move(tab));
  tellTabsChanged();
}

std::shared_ptr<BrowserObject> TabsModel::removeAt(std::size_t index) {
  if (index >= tabs_.size()) return nullptr;
  auto tab = tabs_[index];
  bool wasActive = tab == active();
  tabs_.erase(tabs_.begin() + static_cast<long>(index));
  release(*tab);
  // The left neighbour takes over, or the last remaining tab when the first was removed: of four
  // tabs, removing index 2 activates index 1, removing index 0 activates the old index 3. The list
  // is already shortened, so observers get the new index.
  if (wasActive && !tabs_.empty()) activate(index > 0 ? tabs_[index - 1] : tabs_.back());
  tellTabsChanged();
  return tab;
}

void TabsModel::move(std::size_t from, std::size_t to) {
  if (from >= tabs_.size() || to >= tabs_.size()) return;
  auto tab = tabs_[from];
  tabs_.erase(tabs_.begin() + static_cast<long>(from));
  // The target is the tab's final index, counted after the removal: moving 0 to 2 in A B C D gives
  // B C A D.
  tabs_.insert(tabs_.begin() + static_cast<long>(to), std::move(tab));
  tellTabsChanged();
}

void TabsModel::activate(const std::shared_ptr<BrowserObject>& tab) {
  active_ = tab;
  // Empty for a tab outside the list; observers are told all the same.
  auto index = indexOf(tab.get());
  tellObservers([&](TabsModelObserver& observer) { observer.tabsModelActiveTabChanged(tab, index); });
}

void TabsModel::showAroundActive(std::size_t slots) {
  auto tab = active();
  auto index = indexOf(tab.get());
  if (!index) return;
  std::vector<bool> shown;
  shown.reserve(tabs_.size());
  for (const auto& each : tabs_) shown.push_back(each->isActiveView());
  shown = shownTabsForMode(std::move(shown), *index, slots);
  for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setIsActiveView(shown[i]);
}

void TabsModel::browserObjectChanged(BrowserObject&) { tellTabsChanged(); }

void TabsModel::release(BrowserObject& tab) {
  // A tab that meanwhile reports to another observer keeps it.
  if (tab.observer() == this) tab.setObserver(nullptr);
}

void TabsModel::tellTabsChanged() {
  tellObservers([](TabsModelObserver& observer) { observer.tabsModelTabsChanged(); });
}

bool TabsModel::load(const std::filesystem::path& path) {
  auto root = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(path);
  const platform::Value* stored = root ? root->find(kWebViewsKey) : nullptr;
  if (!stored) return false;
  auto tabs = platform::KeyedUnarchiver::decodeArray<BrowserObject>(*stored);
  if (tabs.empty()) return false;
  // At least one tab must be marked as shown, so the first is when the file marks none.
  if (std::none_of(tabs.begin(), tabs.end(), [](const auto& tab) { return tab->isActiveView(); })) {
    tabs.front()->setIsActiveView(true);
  }
  setTabs(std::move(tabs));
  return true;
}

bool TabsModel::save(const std::filesystem::path& path) const {
  platform::Array tabs;
  tabs.reserve(tabs_.size());
  for (const auto& tab : tabs_) tabs.push_back(platform::KeyedArchiver::archive(*tab));
  platform::Dictionary root{{kWebViewsKey, platform::Value(std::move(tabs))}};
  return platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(std::move(root)), path);
}

void TabsModel::setTabs(Tabs tabs) {
  // Old tabs are released before new ones are held; the other way round, a tab in both lists would
  // end up detached.
  for (const auto& tab : tabs_) release(*tab);
  tabs_ = std::move(tabs);
  for (const auto& tab : tabs_) hold(*tab);
  tellTabsChanged();
}

void TabsModel::addObserver(TabsModelObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void TabsModel::removeObserver(TabsModelObserver* observer) { std::erase(observers_, observer); }

template <typename Call>
void TabsModel::tellObservers(Call call) {
  // An observer may add or remove observers while it is told.
  auto observers = observers_;
  for (auto* observer : observers) {
    // One removed earlier in the same round is skipped, as it may be gone; one added during the
    // round waits for the next.
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) call(*observer);
  }
}

}  // namespace tandor
