#pragma once
// The Downloads list's row for a download in progress, and the buttons of that row: each
// carries the download it acts on.
#include <memory>

#include "common/ListItem.h"
#include "files/downloads/DownloadObject.h"
#include "platform/ui/Button.h"

namespace tandor {

class DownloadListItem : public ListItem {
 public:
  std::shared_ptr<DownloadObject> downloadObject;
};

class UIDownloadManagerButton : public platform::Button {
 public:
  using platform::Button::Button;
  std::shared_ptr<DownloadObject> downloadObject;
};

}  // namespace tandor
