#include "app/TabSessionSwitch.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace tandor {

struct TabSessionSwitch::Running {
  std::shared_ptr<BrowserObject> tab;
  std::shared_ptr<platform::View> webView;  // the tab's content before the session
  std::unique_ptr<SessionHost> host;
};

TabSessionSwitch::TabSessionSwitch(BrowserViewController& browser, std::optional<std::filesystem::path> snapshot)
    : browser_(browser), snapshot_(std::move(snapshot)) {}

TabSessionSwitch::~TabSessionSwitch() { finish(); }

void TabSessionSwitch::startFlashSession() {
  auto tab = browser_.activeBrowserObject();
  if (!tab) {
    platform::logWarning("no remote session: no tab is active");
    return;
  }
  terminateFlash();
  auto running = std::make_unique<Running>();
  running->tab = tab;
  running->webView = tab->browser();
  auto frame = running->webView ? running->webView->frame() : browser_.view()->bounds();
  running->host = makeSessionHost(tab, frame, snapshot_);
  if (running->webView) running->webView->removeFromSuperview();
  tab->setBrowser(running->host->view());
  running_ = std::move(running);
  browser_.redrawScreen();  // the browser's layout places the session view in the tab's slot
  // Started once the caller has given the tab its address, which the session asks for.
  platform::RunLoop::main().performOnMainThread([this, host = running_->host.get()] {
    if (running_ && running_->host.get() == host) host->start();
  });
}

void TabSessionSwitch::terminateFlash() {
  if (!running_) return;
  auto running = std::move(running_);
  auto sessionView = running->host->view();
  if (sessionView) sessionView->removeFromSuperview();
  if (running->tab->browser() == sessionView) {
    running->tab->setBrowser(running->webView);
    browser_.redrawScreen();
  }
  sessionView.reset();  // the host tears the view down and checks that nothing else keeps it
  if (!running->host->finish()) snapshotMissing_ = true;
}

void TabSessionSwitch::enterBackground() {
  if (running_) running_->host->enterBackground();
}

bool TabSessionSwitch::finish() {
  terminateFlash();
  return !snapshotMissing_;
}

}  // namespace tandor
