#pragma once
// One row of a list provider: a title, and for a folder the provider of the list it opens.
// Providers derive their own row kinds from it.
#include <cstdint>
#include <memory>
#include <string>

namespace tandor {

class IListProvider;

class ListItem {
 public:
  virtual ~ListItem() = default;

  const std::string& description() const { return description_; }
  void setDescription(const std::string& description) { description_ = description; }
  // Set when the row is a folder.
  const std::shared_ptr<IListProvider>& subListProvider() const { return subListProvider_; }
  void setSubListProvider(std::shared_ptr<IListProvider> provider) { subListProvider_ = std::move(provider); }
  // The provider that owns the row; not kept alive by it.
  std::shared_ptr<IListProvider> parentListProvider() const { return parentListProvider_.lock(); }
  void setParentListProvider(const std::shared_ptr<IListProvider>& provider) { parentListProvider_ = provider; }
  std::int32_t listIndex() const { return listIndex_; }
  void setListIndex(std::int32_t index) { listIndex_ = index; }

  bool isFolder() const { return subListProvider_ != nullptr; }

 private:
  std::string description_;
  std::shared_ptr<IListProvider> subListProvider_;
  std::weak_ptr<IListProvider> parentListProvider_;
  std::int32_t listIndex_ = 0;
};

}  // namespace tandor
