#include "platform/ui/ScreenChanges.h"

#include <utility>

namespace platform::screenChanges {
namespace {
std::function<void()>& listener() {
  static std::function<void()> shared;
  return shared;
}
}  // namespace

void changed() {
  if (listener()) listener()();
}

void setListener(std::function<void()> handler) { listener() = std::move(handler); }

}  // namespace platform::screenChanges
