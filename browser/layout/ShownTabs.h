#pragma once
// Which tabs a view mode shows. A mode shows as many tabs as it has slots: the focused tab and,
// to fill up, hidden tabs met walking back from the end of the list; to thin out, shown tabs
// met walking forward from its start. Slots take the shown tabs in list order.
#include <cstddef>
#include <optional>
#include <vector>

namespace tandor {

// `shown[i]`: tab i is shown; `active`: the focused tab's position (always left shown).
// Each walk visits every position at most once.
std::vector<bool> shownTabsForMode(std::vector<bool> shown, std::size_t active, std::size_t slots);

// The tab (by position) in each slot: the shown tabs in list order; nullopt for a slot left
// empty.
std::vector<std::optional<std::size_t>> tabsInSlots(const std::vector<bool>& shown, std::size_t slots);

}  // namespace tandor
