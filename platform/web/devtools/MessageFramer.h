#pragma once
// The engine's pipe carries messages each ended by a NUL byte, cut into reads at any point. The
// framer keeps the bytes after the last NUL until a later read completes their message.
#include <functional>
#include <string>
#include <string_view>

namespace platform::devtools {

class MessageFramer {
 public:
  // Takes the bytes of one read and calls `onMessage` for each message they complete, in order,
  // without its NUL.
  void append(std::string_view bytes, const std::function<void(std::string)>& onMessage);
  // The bytes of the message not yet complete.
  std::string_view pending() const { return pending_; }

 private:
  std::string pending_;
};

}  // namespace platform::devtools
