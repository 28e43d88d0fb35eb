/*
 * Two independent tests for a toolbar button: one matches provider class and root position, the
 * other weighs edit mode and row selection against the type.
 */
#include "common/Action.h"

#include <typeinfo>

#include "common/IListProvider.h"

namespace tandor {

bool Action::appliesTo(const IListProvider& provider, bool providerIsRoot) const {
  if (actionClass_ && *actionClass_ != std::type_index(typeid(provider))) return false;
  return !rootOnly_ || providerIsRoot;
}

bool Action::isShown(bool editing, bool rowSelected) const {
  if (editing) return actionType_ == 2 || (actionType_ == 3 && rowSelected);
  return actionType_ == 1 || (actionType_ == 0 && rowSelected);
}

}  // namespace tandor
