/*
 * Passes each change to the one listener and then to the watchers in ascending id order. The token
 * from watch() carries the call that erases its entry.
 */
#include "platform/ui/ScreenChanges.h"

#include <map>
#include <utility>
#include <vector>

namespace platform::screenChanges {
namespace {
std::function<void()>& listener() {
  static std::function<void()> shared;
  return shared;
}

struct Watchers {
  int next = 0;
  std::map<int, std::function<void()>> byId;
};
Watchers& watchers() {
  static Watchers shared;
  return shared;
}
}  // namespace

void changed() {
  if (listener()) listener()();
  auto& all = watchers();
  if (all.byId.empty()) return;
  // A watcher may add or remove watchers (itself included) while it is told.
  std::vector<int> ids;
  ids.reserve(all.byId.size());
  for (const auto& entry : all.byId) ids.push_back(entry.first);
  // A watcher removed during the round is skipped, and one added during it waits for the next
  // change.
  for (int id : ids) {
    auto found = all.byId.find(id);
    if (found == all.byId.end()) continue;
    // Copied because a watcher that removes itself would otherwise destroy the function while it
    // runs.
    auto watcher = found->second;
    watcher();
  }
}

void setListener(std::function<void()> handler) { listener() = std::move(handler); }

ObserverToken watch(std::function<void()> watcher) {
  int id = watchers().next++;
  watchers().byId.emplace(id, std::move(watcher));
  return ObserverToken([id] { watchers().byId.erase(id); });
}

}  // namespace platform::screenChanges
