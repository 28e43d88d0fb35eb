#pragma once
// The form that collects a new saved server: its kind, name or address, folder, user name and
// password. OK answers the owner with the OK button, Cancel with nullptr; the owner reads the
// fields and dismisses the form.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace tandor {

class RemoteServerConfig : public platform::ViewController {
 public:
  static constexpr const char* kNibName = "RemoteServerConfig";
  // Receives the answer; it should hold its owner weakly.
  using Answer = std::function<void(platform::Button* sender)>;

  // The four texts fill the fields; the kind is not applied, the type control keeps its first
  // segment.
  RemoteServerConfig(std::string nibName, std::int32_t serverType, std::string serverName, std::string path,
                     std::string userName, std::string password, Answer action);

  platform::SegmentedControl* serverType() const { return serverType_.get(); }
  platform::TextField* serverName() const { return serverName_.get(); }
  platform::TextField* serverPath() const { return serverPath_.get(); }
  platform::TextField* userName() const { return userName_.get(); }
  platform::TextField* password() const { return password_.get(); }
  platform::Button* okayButton() const { return okayButton_.get(); }
  platform::Button* cancelButton() const { return cancelButton_.get(); }

  void okaySelected(platform::Button& sender);
  void cancelSelected();

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidUnload() override;

 private:
  std::string initialServerName_;
  std::string initialPath_;
  std::string initialUserName_;
  std::string initialPassword_;
  Answer action_;
  std::shared_ptr<platform::SegmentedControl> serverType_;
  std::shared_ptr<platform::TextField> serverName_;
  std::shared_ptr<platform::TextField> serverPath_;
  std::shared_ptr<platform::TextField> userName_;
  std::shared_ptr<platform::TextField> password_;
  std::shared_ptr<platform::Button> okayButton_;
  std::shared_ptr<platform::Button> cancelButton_;
};

}  // namespace tandor
