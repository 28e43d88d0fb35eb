#include "browser/address/HistorySuggestions.h"

#include <algorithm>

namespace tandor {
namespace {
// The store's entries (with their keys), most visited first.
std::vector<HistoryStore::const_iterator> byFrequency(const HistoryStore& history) {
  std::vector<HistoryStore::const_iterator> entries;
  entries.reserve(history.size());
  for (auto it = history.begin(); it != history.end(); ++it) {
    if (it->second) entries.push_back(it);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a->second->frequency() > b->second->frequency(); });
  return entries;
}
}  // namespace

std::vector<std::shared_ptr<WebLocationObject>> historySuggestions(const HistoryStore& history, const std::string& text) {
  std::vector<std::shared_ptr<WebLocationObject>> rows;
  auto entries = byFrequency(history);
  auto examined = std::min(entries.size(), kSuggestionEntriesExamined);
  for (std::size_t i = 0; i < examined; ++i) {
    const auto& entry = entries[i]->second;
    if (entry->weburl().find(text) != std::string::npos || entry->webtitle().find(text) != std::string::npos) {
      rows.push_back(entry);
    }
  }
  return rows;
}

bool trimHistory(HistoryStore& history) {
  if (history.size() < kHistoryTrimThreshold) return false;
  auto entries = byFrequency(history);
  std::vector<std::string> dropped;
  for (std::size_t i = kHistoryKeptEntries; i < entries.size(); ++i) dropped.push_back(entries[i]->first);
  for (const auto& key : dropped) history.erase(key);
  return true;
}

}  // namespace tandor
