#pragma once
// Hosts one remote session of the newer engine without the browser screen: a session view
// filling the key window of the main screen, for one web address, whose start, server commands
// and end are written to standard error. On request it writes the last picture of the session as
// a JPEG file when the session ends.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/SessionHost.h"
#include "platform/ui/Window.h"
#include "session/RemoteConnectionDelegate.h"

namespace tandor {

class UIRemoteViewBrowser;

class BareSessionHost : public SessionHost, public RemoteConnectionDelegate {
 public:
  BareSessionHost(std::string address, std::optional<std::filesystem::path> snapshot);
  ~BareSessionHost() override;

  void start() override;
  bool finish() override;

  void commandReceivedFromServer(RemoteConnection& sender, const std::string& command) override;
  void connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) override;
  void sessionStarted(RemoteConnection& sender) override;

 private:
  void saveSnapshot(const RemoteConnection& session);

  std::string address_;
  std::optional<std::filesystem::path> snapshot_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<UIRemoteViewBrowser> view_;
  bool snapshotSaved_ = false;
};

}  // namespace tandor
