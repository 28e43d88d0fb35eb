#pragma once
// The remote tabs that one session may have: at most kMaxOpen open at once and kMaxOpened
// opened in all (each opening posts to the browser, which makes a tab of it). Both session
// engines ask before they announce a new remote tab; one beyond either bound is refused, and
// the session answers it by closing that tab on the server.
#include <cstddef>

namespace tandor {

class RemoteTabBound {
 public:
  static constexpr std::size_t kMaxOpen = 20;
  static constexpr std::size_t kMaxOpened = 200;

  // Whether one more tab may open while `open` are open; counts it when it may.
  bool admit(std::size_t open) {
    if (open >= kMaxOpen || opened_ >= kMaxOpened) return false;
    ++opened_;
    return true;
  }

 private:
  std::size_t opened_ = 0;
};

}  // namespace tandor
