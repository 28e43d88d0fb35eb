/*
 * Localises both texts, tags the alert before showing it, and keeps no pointer to it after
 * returning.
 */
#include "browser/pagetools/StreamingAlert.h"

#include <memory>

#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertView.h"

namespace tandor {

void showStreamingAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<platform::AlertView>(platform::localized(title), platform::localized(message), nullptr,
                                                     platform::localized("Dismiss"));
  alert->setTag(kStreamingAlertTag);
  alert->show();
}

}  // namespace tandor
