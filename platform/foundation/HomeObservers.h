#pragma once
// Process-wide stores that keep files under the home folder register here to reload when
// AppFolders::setHome changes it.
#include <functional>

namespace platform::detail {

void onHomeChanged(std::function<void()> reload);
void notifyHomeChanged();

}  // namespace platform::detail
