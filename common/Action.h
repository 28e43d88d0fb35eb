#pragma once
// A toolbar button that a list screen's owner adds to the provider's own buttons. Its type
// says when it shows:
//   0  outside edit mode, while a row of the current list is selected
//   1  outside edit mode, always
//   2  in edit mode, always (disabled while no row is marked)
//   3  in edit mode, while a row of the current list is selected (disabled while none is marked)
// Any other type never shows.
#include <cstdint>
#include <optional>
#include <string>
#include <typeindex>

namespace tandor {

class IListProvider;

class Action {
 public:
  // The button title, also the `action` text handed to the owner.
  const std::string& description() const { return description_; }
  void setDescription(const std::string& description) { description_ = description; }
  std::int32_t actionType() const { return actionType_; }
  void setActionType(std::int32_t type) { actionType_ = type; }
  // The provider class the button applies to (exactly that class); none means every provider.
  const std::optional<std::type_index>& actionClass() const { return actionClass_; }
  void setActionClass(std::optional<std::type_index> actionClass) { actionClass_ = actionClass; }
  // Shown only while the list shows its root provider.
  bool rootOnly() const { return rootOnly_; }
  void setRootOnly(bool rootOnly) { rootOnly_ = rootOnly; }

  // Whether the button belongs over `provider` (the list's root or not).
  bool appliesTo(const IListProvider& provider, bool providerIsRoot) const;
  // Whether a button of this type shows in that mode.
  bool isShown(bool editing, bool rowSelected) const;

 private:
  std::string description_;
  std::int32_t actionType_ = 0;
  std::optional<std::type_index> actionClass_;
  bool rootOnly_ = false;
};

}  // namespace tandor
