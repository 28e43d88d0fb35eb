#pragma once
// A bare host for one remote session, until the browser screen exists: it picks the engine as
// the browser does (the user default `QuilmFlashEngineV2` 0: the framebuffer engine; otherwise
// the newer one), lays a session view the size of the main screen out for one web address and
// writes the session's start, server commands and end to standard error.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "session/SessionTab.h"

namespace tandor {

// The tab a bare host's session belongs to: only its address.
class AddressTab : public SessionTab {
 public:
  explicit AddressTab(std::string address) : address_(std::move(address)) {}
  std::string weburl() const override { return address_; }

 private:
  std::string address_;
};

class SessionHost {
 public:
  virtual ~SessionHost() = default;
  // Lays the session view out and asks the web service for the session.
  virtual void start() = 0;
  // Ends the session when it still runs and tears the session view down (every thread of the
  // session is joined on return). Answers false when a snapshot (the session's last picture,
  // written as a JPEG file when the session ends) was asked for and not written.
  virtual bool finish() = 0;
};

std::unique_ptr<SessionHost> makeSessionHost(const std::string& address,
                                             const std::optional<std::filesystem::path>& snapshot);

}  // namespace tandor
