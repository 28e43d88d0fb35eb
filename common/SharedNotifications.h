#pragma once
// Notifications that more than one subsystem posts or observes, and their shared user-info key.
namespace tandor {

inline constexpr const char* kStopLoadingNotification = "stopLoading";
inline constexpr const char* kMessageKey = "message";
// Download requests: the payload (an address string, or an array of segment addresses) travels
// in the user info under kDownloadObjectKey, the notification's object being only its poster.
inline constexpr const char* kStartDownloadNotification = "startDownload";
inline constexpr const char* kStartDownloadAudioVideoNotification = "startDownloadAudioVideo";
inline constexpr const char* kDownloadObjectKey = "object";
// The file name the server gave a single address, when it gave one.
inline constexpr const char* kDownloadNameKey = "name";
// The browser's download button asks the root screen for the file manager's Downloads tab.
inline constexpr const char* kShowDownloadManagerNotification = "showDownloadManager";

}  // namespace tandor
