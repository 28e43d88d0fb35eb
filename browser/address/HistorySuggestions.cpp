/*
 * Filters the most visited history entries by typed text for the address bar.
 */
#include "browser/address/HistorySuggestions.h"

#include <algorithm>

namespace tandor {

std::vector<std::shared_ptr<WebLocationObject>> historySuggestions(const HistoryStore& history,
                                                                   const std::string& text) {
  std::vector<std::shared_ptr<WebLocationObject>> rows;
  auto entries = byFrequency(history);
  // The limit counts entries looked at, not rows found: a match in 21st place is not returned.
  auto examined = std::min(entries.size(), kSuggestionEntriesExamined);
  for (std::size_t i = 0; i < examined; ++i) {
    const auto& entry = entries[i]->second;
    // An empty text is found in every string, so all examined entries match.
    if (entry->weburl().find(text) != std::string::npos || entry->webtitle().find(text) != std::string::npos) {
      rows.push_back(entry);
    }
  }
  return rows;
}

}  // namespace tandor
