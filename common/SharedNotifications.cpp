/*
 * Packs a browser location into a positional array and unpacks it again, so both functions must
 * keep the same field order.
 */
#include "common/SharedNotifications.h"

namespace tandor {

platform::Dictionary browserLocationUserInfo(const BrowserLocation& location) {
  return {{kBrowserLocationKey, platform::Array{platform::Value(location.address), platform::Value(location.title),
                                                platform::Value(location.tabId)}}};
}

std::optional<BrowserLocation> browserLocationIn(const platform::Dictionary& userInfo) {
  auto found = userInfo.find(kBrowserLocationKey);
  if (found == userInfo.end() || !found->second.isArray()) return std::nullopt;
  const platform::Array& fields = found->second.array();
  if (fields.size() < 2) return std::nullopt;
  // The size check above makes indexes 0 and 1 valid; index 2 is read only when present, and
  // further fields are ignored.
  auto field = [&fields](std::size_t index) { return fields[index].stringValue().value_or(""); };
  return BrowserLocation{field(0), field(1), fields.size() >= 3 ? field(2) : "0"};
}

}  // namespace tandor
