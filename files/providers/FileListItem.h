#pragma once
// A row of a local folder list (and of its subclasses' lists): a ListItem with nothing added.
#include "common/ListItem.h"

namespace tandor {

class FileListItem : public ListItem {};

}  // namespace tandor
