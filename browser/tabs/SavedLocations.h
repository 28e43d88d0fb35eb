#pragma once
// Reading the browser's saved lists of locations (the history, the older bookmark list) so that
// a file edited by hand loses nothing that can still be read. The entries may stand in an array
// or as a dictionary's values, whichever the file holds; an entry that is no location is left
// out, and a field of another type is read where it can be (a number as its text). Each such
// part is counted, so that the caller can name the file and keep a copy of it aside before the
// list is saved again.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/tabs/WebLocationObject.h"
#include "platform/foundation/Value.h"

namespace tandor {

struct LocationsRead {
  std::vector<std::shared_ptr<WebLocationObject>> entries;  // in the list's order
  // Parts that were not as the program saves them: the list itself when it is of the other
  // kind, an entry left out, a field read from another type.
  std::size_t partsNotAsSaved = 0;
  // False when `keepGoing` stopped the reading: the entries are then only a part of the list.
  bool complete = true;
};

enum class LocationList { Array, Dictionary };

// The locations in `list`, saved as `expected`. A dictionary's keys stand for the addresses of
// entries that have none. `keepGoing`, when given, is asked between entries.
LocationsRead readLocations(const platform::Value& list, LocationList expected,
                            const std::function<bool()>& keepGoing = {});

}  // namespace tandor
