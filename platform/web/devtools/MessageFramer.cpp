#include "platform/web/devtools/MessageFramer.h"

namespace platform::devtools {

void MessageFramer::append(std::string_view bytes, const std::function<void(std::string)>& onMessage) {
  const std::size_t start = pending_.size();
  pending_.append(bytes);
  std::size_t from = 0;
  for (std::size_t end = pending_.find('\0', start); end != std::string::npos; end = pending_.find('\0', from)) {
    onMessage(pending_.substr(from, end - from));
    from = end + 1;
  }
  pending_.erase(0, from);
}

}  // namespace platform::devtools
