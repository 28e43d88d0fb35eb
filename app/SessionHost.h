#pragma once
// A host for the remote session of one browser tab: it picks the engine as the browser does (the
// user default `QuilmFlashEngineV2` 0: the framebuffer engine; otherwise the newer one), lays the
// session view out in the tab's frame and writes the session's start, the server's commands and
// its end to standard error.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"
#include "session/SessionTab.h"

namespace tandor {

class SessionHost {
 public:
  virtual ~SessionHost() = default;
  // Lays the session view out and asks the web service for the session.
  virtual void start() = 0;
  // The session view, which takes the tab's place on the screen.
  virtual std::shared_ptr<platform::View> view() const = 0;
  // Tells the session that the application went to the background.
  virtual void enterBackground() = 0;
  // Ends the session when it still runs and tears the session view down (every thread of the
  // session is joined on return). Answers false when a snapshot (the session's last picture,
  // written as a JPEG file when the session ends) was asked for and not written.
  virtual bool finish() = 0;
};

// `tab` gives the session its address when the server asks for it.
std::unique_ptr<SessionHost> makeSessionHost(std::shared_ptr<SessionTab> tab, platform::Rect frame,
                                             const std::optional<std::filesystem::path>& snapshot);

}  // namespace tandor
