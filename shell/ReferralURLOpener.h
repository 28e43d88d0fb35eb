#pragma once
// Follows an address's redirections in the background (through the HTTP client, callbacks on
// the main run loop), remembering the address of each response that redirected; when the last
// answer has loaded, the application opens the address remembered last. Nothing is opened when
// no response redirected or when loading fails.
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"

namespace tandor {

inline constexpr int kReferralMaxRedirections = 16;

class ReferralURLOpener {
 public:
  ReferralURLOpener() = default;
  ~ReferralURLOpener();
  ReferralURLOpener(const ReferralURLOpener&) = delete;
  ReferralURLOpener& operator=(const ReferralURLOpener&) = delete;

  // Starts following `url`; one that is being followed is dropped.
  void open(const std::string& url);

 private:
  void load(std::string url, int redirections);
  void loaded();

  std::shared_ptr<platform::HttpTask> task_;
  std::string current_;
  std::optional<std::string> next_;
  std::optional<std::string> lastRedirecting_;
  int redirections_ = 0;
};

}  // namespace tandor
