#pragma once
// What the cloud providers' tests read back: a list's row titles, a row's place by its title,
// and the message of the alert shown last.
#include <string>
#include <vector>

#include "common/IListProvider.h"
#include "platform/ui/AlertView.h"

namespace tandor::providerrows {

inline std::vector<std::string> titles(IListProvider& provider) {
  std::vector<std::string> out;
  for (const auto& row : provider.getItems()) out.push_back(row->description());
  return out;
}

// The row titled `title`, or -1.
inline int indexOf(IListProvider& provider, const std::string& title) {
  auto rows = provider.getItems();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i]->description() == title) return static_cast<int>(i);
  }
  return -1;
}

inline std::string lastAlert() {
  auto alert = platform::AlertView::lastShownAlert();
  return alert ? alert->message() : "";
}

}  // namespace tandor::providerrows
