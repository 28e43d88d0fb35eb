/*
 * Ranks visited addresses by visit count and uses that ranking to cut an overgrown store.
 */
#include "browser/model/HistoryStore.h"

#include <algorithm>

namespace tandor {

std::vector<HistoryStore::const_iterator> byFrequency(const HistoryStore& history) {
  std::vector<HistoryStore::const_iterator> entries;
  entries.reserve(history.size());
  for (auto it = history.begin(); it != history.end(); ++it) {
    // Null entries are left out because the sort reads a frequency from each one.
    if (it->second) entries.push_back(it);
  }
  // The stable sort keeps equal counts in key order, so at the cut the address that sorts later is
  // dropped.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a->second->frequency() > b->second->frequency(); });
  return entries;
}

bool trimHistory(HistoryStore& history) {
  if (history.size() < kHistoryTrimThreshold) return false;
  auto entries = byFrequency(history);
  std::vector<std::string> dropped;
  // With 151 ranked entries, positions 101 to 150 go: 50 dropped, 101 kept. The keys are copied
  // first, so erasing does not depend on iterators into the map.
  for (std::size_t i = kHistoryKeptEntries; i < entries.size(); ++i) dropped.push_back(entries[i]->first);
  for (const auto& key : dropped) history.erase(key);
  return true;
}

}  // namespace tandor
