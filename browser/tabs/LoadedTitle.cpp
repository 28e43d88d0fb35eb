/*
 * Settles the title at a tab's current position in a copy of its title list, then hands the whole
 * list back through the setter.
 */
#include "browser/tabs/LoadedTitle.h"

namespace tandor {

void showLoadedTitle(BrowserObject& tab, const std::string& pageTitle) {
  const auto& urls = tab.browserUrlHistory();
  auto titles = tab.browserTitleHistory();
  int position = tab.currentHistoryIndex();
  // The two lists have separate setters, so the position is checked against both.
  if (position < 0 || static_cast<std::size_t>(position) >= titles.size() ||
      static_cast<std::size_t>(position) >= urls.size()) {
    return;
  }
  auto& title = titles[static_cast<std::size_t>(position)];
  if (!title.empty() && title != kLoadingTitle) return;
  title = pageTitle.empty() ? urls[static_cast<std::size_t>(position)] : pageTitle;
  tab.setBrowserTitleHistory(std::move(titles));
}

}  // namespace tandor
