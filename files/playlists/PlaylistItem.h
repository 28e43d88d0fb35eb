#pragma once
// A row of a playlist's own list: one entry, titled by its path under Documents.
#include "common/ListItem.h"

namespace tandor {

class PlaylistItem : public ListItem {};

}  // namespace tandor
