/*
 * Builds the collaborators for one screen's views as a single owned set, which a new attach
 * replaces.
 */
#include "browser/control/BrowserControllers.h"

namespace tandor {

// Members are made in declaration order, so addressBar and sessionHandover exist before commands
// takes references to them.
BrowserControllers::OnViews::OnViews(BrowserModel& model, BrowserViews& views)
    : addressBar(model, views),
      pageMenu(model, views),
      findInPage(model.tabs(), views),
      pageTools(model.tabs(), views),
      sessionHandover(std::make_shared<RemoteSessionHandover>(model.tabs(), views)),
      sessionKeys([this] { return sessionHandover->activeTabSession(); }),
      commands(model.tabs(), addressBar, *sessionHandover, views) {}

BrowserControllers::~BrowserControllers() = default;

BrowserControllers::OnViews& BrowserControllers::attachViews(BrowserViews& views) {
  onViews_ = std::make_unique<OnViews>(model_, views);
  return *onViews_;
}

}  // namespace tandor
