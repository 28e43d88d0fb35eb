/*
 * Remembers one typed load at a time, from started until its view finishes a page, or the load
 * fails or turns into a download. A new start replaces the record. Failure and download are
 * matched by view and address together, and both take the record away, so a repeated call gets no
 * answer.
 */
#include "browser/address/TypedAddressLoad.h"

#include <utility>

namespace tandor {

void TypedAddressLoad::started(const BrowserObject& tab, const std::string& address, const std::string& typed) {
  load_ = Load{
      tab.browser(), address, typed, tab.browserUrlHistory(), tab.browserTitleHistory(), tab.currentHistoryIndex()};
}

void TypedAddressLoad::pageFinished(const platform::View& view) {
  // The address is not compared, since a redirect can finish at another one.
  if (load_ && load_->view.lock().get() == &view) load_.reset();
}

bool TypedAddressLoad::isTheTypedLoad(const platform::View& view, const std::string& address) const {
  // A view that is gone locks to null, which cannot equal &view.
  return load_ && load_->view.lock().get() == &view && load_->address == address;
}

std::optional<std::string> TypedAddressLoad::takeFailedText(const platform::View& view, const std::string& failingURL) {
  if (!isTheTypedLoad(view, failingURL)) return std::nullopt;
  return std::exchange(load_, std::nullopt)->typed;
}

std::shared_ptr<BrowserObject> TypedAddressLoad::restoreAfterDownload(const TabsModel& tabs, const platform::View& view,
                                                                      const std::string& address) {
  if (!isTheTypedLoad(view, address)) return nullptr;
  // Taken before the search for the tab, so the record is used up even when no tab matches.
  Load load = *std::exchange(load_, std::nullopt);
  for (const auto& tab : tabs.tabs()) {
    // The tab must still name the typed address; one that has moved on keeps its own history.
    if (tab->browser().get() != &view || tab->weburl() != address) continue;
    tab->setBrowserUrlHistory(std::move(load.urls));
    tab->setBrowserTitleHistory(std::move(load.titles));
    tab->setCurrentHistoryIndex(load.position);
    return tab;
  }
  return nullptr;
}

}  // namespace tandor
