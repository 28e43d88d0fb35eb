#pragma once
// What the cloud accounts' folder lists have in common: the same capabilities (manage, new
// folder, upload, sign out; rename and download in edit mode; no move or reorder), no reading
// through the stream protocol, and the folder look of their rows.
#include <cstdint>
#include <memory>

#include "common/IListProvider.h"
#include "session/decoding/QMStreamProtocol.h"

namespace tandor {

class CloudAccountProvider : public IListProvider, public QMStreamProtocol {
 public:
  bool canEdit() override { return true; }
  bool canDelete() override { return true; }
  bool canCopy() override { return true; }
  bool canRename() override { return true; }
  bool canCreateFolders() override { return true; }
  bool canUpload() override { return true; }
  bool canLogout() override { return true; }
  bool canCreateDocument() override { return true; }

  void moveItemAtIndexToAtIndex(int, const std::shared_ptr<IListProvider>&, int) override {}
  // A folder row outside edit mode: the folder image and the detail-disclosure accessory.
  void decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) override;
  std::int32_t readMaxLength(std::uint8_t*, std::uint32_t) override { return 0; }
};

}  // namespace tandor
