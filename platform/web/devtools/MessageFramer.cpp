#include "platform/web/devtools/MessageFramer.h"

namespace platform::devtools {

bool MessageFramer::append(std::string_view bytes, const std::function<void(std::string)>& onMessage) {
  const auto fitsTheBound = [this](std::string_view more) {
    if (!broken_ && pending_.size() + more.size() <= maxMessageBytes_) return true;
    broken_ = true;
    pending_ = std::string();  // gives the memory back
    return false;
  };
  std::size_t from = 0;
  for (std::size_t end = bytes.find('\0'); end != std::string_view::npos; end = bytes.find('\0', from)) {
    const std::string_view piece = bytes.substr(from, end - from);
    if (!fitsTheBound(piece)) return false;
    pending_.append(piece);
    onMessage(std::move(pending_));
    pending_.clear();
    from = end + 1;
  }
  const std::string_view rest = bytes.substr(from);
  if (!fitsTheBound(rest)) return false;
  pending_.append(rest);
  return true;
}

}  // namespace platform::devtools
