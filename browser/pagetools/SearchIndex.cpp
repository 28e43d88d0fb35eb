/*
 * Steps and clamps the find bar's match position with plain arithmetic.
 */
#include "browser/pagetools/SearchIndex.h"

#include <algorithm>

namespace tandor {

int searchIndexForward(int index) { return index < 1 ? 0 : index - 1; }

// The outer max covers a search without matches: count 0 gives min(index + 1, -1), which is raised
// to 0.
int searchIndexBackward(int index, int count) { return std::max(0, std::min(index + 1, count - 1)); }

SearchButtons searchButtonsFor(int index, int count) {
  SearchButtons buttons;
  if (index == -1) return {false, false};
  if (index == 0) buttons.forward = false;
  if (index >= count - 1) buttons.back = false;
  return buttons;
}

}  // namespace tandor
