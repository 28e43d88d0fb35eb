#pragma once
// What a session view reads of the browser tab it belongs to: the tab's address, which the
// session opens once the server's page is ready. The browser's tab record implements it.
#include <string>

namespace tandor {

class SessionTab {
 public:
  virtual ~SessionTab() = default;
  virtual std::string weburl() const = 0;
};

}  // namespace tandor
