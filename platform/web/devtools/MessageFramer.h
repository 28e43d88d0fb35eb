#pragma once
// The engine's pipe carries messages each ended by a NUL byte, cut into reads at any point. The
// framer keeps the bytes after the last NUL until a later read completes their message, up to a
// bound: a peer that never ends its message must not make this program grow without end.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform::devtools {

// The longest message kept. The largest real ones are page pictures (and response bodies) as
// base64: a 3840x2160 picture of noise comes as a message of 33 MB, so the bound leaves room
// for that picture at twice the scale (133 MB) and more.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{256} << 20;

class MessageFramer {
 public:
  explicit MessageFramer(std::size_t maxMessageBytes = kMaxMessageBytes) : maxMessageBytes_(maxMessageBytes) {}

  // Takes the bytes of one read and calls `onMessage` for each message they complete, in order,
  // without its NUL. False once the message not yet complete is longer than the bound: the
  // framer then drops it and takes nothing more, and the stream is to be treated as broken.
  [[nodiscard]] bool append(std::string_view bytes, const std::function<void(std::string)>& onMessage);
  // The bytes of the message not yet complete.
  std::string_view pending() const { return pending_; }

 private:
  std::size_t maxMessageBytes_;
  std::string pending_;
  bool broken_ = false;
};

}  // namespace platform::devtools
