#pragma once
// Notifications that more than one subsystem posts or observes, and their shared user-info key.
namespace tandor {

inline constexpr const char* kStopLoadingNotification = "stopLoading";
inline constexpr const char* kMessageKey = "message";

}  // namespace tandor
