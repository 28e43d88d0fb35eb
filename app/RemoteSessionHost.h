#pragma once
// Hosts the newer engine's remote session of one tab: a session view in the tab's frame, whose
// start, server commands and end are written to standard error. On request it writes the last picture of the session as a JPEG file when
// the session ends.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/SessionHost.h"
#include "session/RemoteConnectionDelegate.h"

namespace tandor {

class UIRemoteViewBrowser;

class RemoteSessionHost : public SessionHost, public RemoteConnectionDelegate {
 public:
  RemoteSessionHost(std::shared_ptr<SessionTab> tab, platform::Rect frame, std::optional<std::filesystem::path> snapshot);
  ~RemoteSessionHost() override;

  void start() override;
  bool finish() override;
  std::shared_ptr<platform::View> view() const override;
  void enterBackground() override;

  void commandReceivedFromServer(RemoteConnection& sender, const std::string& command) override;
  void connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) override;
  void sessionStarted(RemoteConnection& sender) override;

 private:
  void saveSnapshot(const RemoteConnection& session);

  std::shared_ptr<SessionTab> tab_;
  std::optional<std::filesystem::path> snapshot_;
  std::shared_ptr<UIRemoteViewBrowser> view_;
  bool snapshotSaved_ = false;
};

}  // namespace tandor
