#pragma once
// The history store's part in the address bar: the entries that match typed text, looked at by
// visit count, highest first.
#include <memory>
#include <string>
#include <vector>

#include "browser/model/HistoryStore.h"

namespace tandor {

inline constexpr std::size_t kSuggestionEntriesExamined = 20;

// Of the 20 most visited entries, those whose address (or else title) holds `text`
// (case-sensitive), most visited first.
std::vector<std::shared_ptr<WebLocationObject>> historySuggestions(const HistoryStore& history,
                                                                   const std::string& text);

}  // namespace tandor
