#include "app/BareSessionHost.h"

#include <iostream>

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "session/UIRemoteViewBrowser.h"

namespace tandor {

namespace {

// The tab the session belongs to: only its address.
class AddressTab : public SessionTab {
 public:
  explicit AddressTab(std::string address) : address_(std::move(address)) {}
  std::string weburl() const override { return address_; }

 private:
  std::string address_;
};

}  // namespace

BareSessionHost::BareSessionHost(std::string address, std::optional<std::filesystem::path> snapshot)
    : address_(std::move(address)), snapshot_(std::move(snapshot)) {}

BareSessionHost::~BareSessionHost() {
  if (view_) view_->setDelegate(nullptr);
}

void BareSessionHost::start() {
  platform::Application::shared().launch();
  auto frame = platform::Screen::main().bounds();
  window_ = std::make_shared<platform::Window>(frame);
  view_ = std::make_shared<UIRemoteViewBrowser>(frame);
  window_->addSubview(view_);
  window_->makeKeyAndVisible();
  view_->setDelegate(this);
  view_->setBrowserObject(std::make_shared<AddressTab>(address_));
  view_->resizeFrame(frame);
  std::cerr << "session: opening " << address_ << std::endl;
  view_->startFlashConnection();
}

bool BareSessionHost::finish() {
  if (snapshot_ && !snapshotSaved_) saveSnapshot();
  return !snapshot_ || snapshotSaved_;
}

void BareSessionHost::saveSnapshot() {
  auto streamView = view_ ? view_->streamView() : nullptr;
  if (!streamView) {
    std::cerr << "session: no picture to save in " << snapshot_->string() << std::endl;
    return;
  }
  snapshotSaved_ = streamView->saveAsImage(*snapshot_);
  std::cerr << "session: " << (snapshotSaved_ ? "last picture saved in " : "could not save the picture in ")
            << snapshot_->string() << std::endl;
}

void BareSessionHost::commandReceivedFromServer(RemoteConnection& sender, const std::string& command) {
  std::cerr << "session: command " << command << std::endl;
  view_->commandReceivedFromServer(sender, command);
}

void BareSessionHost::connectionHasTerminatedWithReason(RemoteConnection&, const std::string& reason) {
  std::cerr << "session: ended: " << reason << std::endl;
}

void BareSessionHost::sessionStarted(RemoteConnection&) { std::cerr << "session: started" << std::endl; }

}  // namespace tandor
