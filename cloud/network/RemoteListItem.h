#pragma once
// A row of the network sources; a saved server's row would carry it, the fixed rows carry none.
#include <memory>

#include "cloud/network/RemoteSource.h"
#include "common/ListItem.h"

namespace tandor {

class RemoteListItem : public ListItem {
 public:
  const std::shared_ptr<RemoteSource>& remoteSourceObject() const { return remoteSourceObject_; }

 private:
  std::shared_ptr<RemoteSource> remoteSourceObject_;
};

}  // namespace tandor
