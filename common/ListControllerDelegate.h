#pragma once
// What a list screen tells its owner.
#include <memory>
#include <string>

#include "common/ListItem.h"
#include "platform/ui/BarButtonItem.h"

namespace tandor {

class ListController;

class ListControllerDelegate {
 public:
  virtual ~ListControllerDelegate() = default;
  // A row that is not a folder was tapped outside edit mode (or its accessory button).
  virtual void itemSelectedFromController(const std::shared_ptr<ListItem>& item, ListController& controller) = 0;
  // A long press began on a row that is not a folder.
  virtual void longPressFromController(const std::shared_ptr<ListItem>& item, ListController& controller) = 0;
  // An owner's Action button was pressed; `item` is the current list's selected row, or nullptr.
  virtual void actionSelectedActionItemFromController(platform::BarButtonItem& sender, const std::string& action,
                                                      const std::shared_ptr<ListItem>& item,
                                                      ListController& controller) = 0;
};

}  // namespace tandor
