#pragma once
// The history store's part in the address bar: the entries that match typed text, and the
// trimming that keeps the store small. Both look at the entries by visit count, highest first.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/tabs/WebLocationObject.h"

namespace tandor {

using HistoryStore = std::map<std::string, std::shared_ptr<WebLocationObject>>;

inline constexpr std::size_t kSuggestionEntriesExamined = 20;
inline constexpr std::size_t kHistoryTrimThreshold = 151;
inline constexpr std::size_t kHistoryKeptEntries = 101;

// Of the 20 most visited entries, those whose address (or else title) holds `text`
// (case-sensitive), most visited first.
std::vector<std::shared_ptr<WebLocationObject>> historySuggestions(const HistoryStore& history, const std::string& text);

// From 151 entries on, keeps only the 101 most visited; answers whether it removed any.
bool trimHistory(HistoryStore& history);

}  // namespace tandor
