#pragma once
// Keeps the engine's cookie jar and the shared cookie store in step both ways. It remembers the
// cookies as they were when the two last agreed; a change on either side since then is carried
// to the other side, so neither side's news is overwritten by the other's old state.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/net/CookieStore.h"
#include "platform/web/devtools/ProtocolTypes.h"

namespace platform {

// The engine's cookie objects and the store's cookies, converted both ways. A host-only cookie
// has a domain without a leading "."; a domain cookie one with it.
Cookie cookieFromEngine(const devtools::Json& cookie);
devtools::Json engineCookieParam(const Cookie& cookie);

class CookieSync {
 public:
  struct Changes {
    std::vector<Cookie> set;      // new or changed
    std::vector<Cookie> removed;  // gone
  };

  // What the other side must learn from one side's `cookies` (the store's before a push to the
  // engine, the engine's after a read from it); afterwards both sides count as agreeing.
  Changes changesFrom(const std::vector<Cookie>& cookies);
  // Whether `cookie` is one that both sides last agreed on, as it was then.
  bool agreesWith(const Cookie& cookie) const;
  // A new engine starts without cookies.
  void reset() { agreed_.clear(); }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;  // name, domain, path
  std::map<Key, Cookie> agreed_;
};

}  // namespace platform
