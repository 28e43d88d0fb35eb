#pragma once
// Switches the browser's active tab to a remote session: the session view becomes the tab's
// content, which the browser's layout puts in the tab's place, and what the tab loads goes to
// the session; ending the session gives the tab its web view back. One session
// at a time; a new one ends the one before.
#include <filesystem>
#include <memory>
#include <optional>

#include "app/SessionHost.h"
#include "browser/BrowserViewController.h"
#include "shell/root/RemoteSessionSwitch.h"

namespace tandor {

class TabSessionSwitch : public RemoteSessionSwitch {
 public:
  // `snapshot`: where each session's last picture is written when it ends, if anywhere.
  TabSessionSwitch(BrowserViewController& browser, std::optional<std::filesystem::path> snapshot);
  ~TabSessionSwitch() override;

  void startFlashSession() override;
  void terminateFlash() override;
  void enterBackground() override;

  // Ends the running session (its threads joined on return). Answers false when a snapshot was
  // asked for and a session ran without leaving one.
  bool finish();

 private:
  struct Running;

  BrowserViewController& browser_;
  std::optional<std::filesystem::path> snapshot_;
  std::unique_ptr<Running> running_;
  bool snapshotMissing_ = false;
};

}  // namespace tandor
