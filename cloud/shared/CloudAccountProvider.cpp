/*
 * Gives folder rows their image and disclosure button while the cell is not being edited, and
 * leaves other rows as they came.
 */
#include "cloud/shared/CloudAccountProvider.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace tandor {

void CloudAccountProvider::decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) {
  if (item.isFolder() && !cell.isEditing()) {
    cell.imageView()->setImage(platform::Image::named("folder.gif"));
    cell.setAccessoryType(platform::TableViewCellAccessoryType::DetailDisclosureButton);
  }
}

}  // namespace tandor
