#pragma once
// The history store: every visited address with its title and visit count. It keeps its bound
// by dropping the least visited entries once it grows past a threshold.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/tabs/WebLocationObject.h"

namespace tandor {

using HistoryStore = std::map<std::string, std::shared_ptr<WebLocationObject>>;

inline constexpr std::size_t kHistoryTrimThreshold = 151;
inline constexpr std::size_t kHistoryKeptEntries = 101;

// The store's entries (with their keys), most visited first.
std::vector<HistoryStore::const_iterator> byFrequency(const HistoryStore& history);

// From 151 entries on, keeps only the 101 most visited; answers whether it removed any.
bool trimHistory(HistoryStore& history);

}  // namespace tandor
