#pragma once
// The table of one level of a list screen; it keeps the provider it shows.
#include <memory>

#include "common/IListProvider.h"
#include "platform/ui/TableView.h"

namespace tandor {

class ListTableView : public platform::TableView {
 public:
  explicit ListTableView(std::shared_ptr<IListProvider> provider, platform::Rect frame = {})
      : TableView(frame), provider_(std::move(provider)) {}

  const std::shared_ptr<IListProvider>& provider() const { return provider_; }

 private:
  std::shared_ptr<IListProvider> provider_;
};

}  // namespace tandor
