#pragma once
// Notifications that more than one subsystem posts or observes, and their shared user-info key.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace tandor {

inline constexpr const char* kStopLoadingNotification = "stopLoading";
// The browser's web pages button asks the root screen for the web pages screen.
inline constexpr const char* kShowWebPageMenuNotification = "showWebPageMenu";
inline constexpr const char* kMessageKey = "message";
// Download requests: the payload (an address string, or an array of segment addresses) travels
// in the user info under kDownloadObjectKey, the notification's object being only its poster.
inline constexpr const char* kStartDownloadNotification = "startDownload";
inline constexpr const char* kStartDownloadAudioVideoNotification = "startDownloadAudioVideo";
inline constexpr const char* kDownloadObjectKey = "object";
// The file name the page or the server gave a single address, when it gave one.
inline constexpr const char* kDownloadNameKey = "name";
// The token of the answer that the web engine already holds for a page's download
// (platform::takeHeldAnswer), when it holds one: the download takes it over.
inline constexpr const char* kDownloadAnswerKey = "answer";
// The browser's download button asks the root screen for the file manager's Downloads tab.
inline constexpr const char* kShowDownloadManagerNotification = "showDownloadManager";

// The browser's settings changed the video mode or a streaming quality: both session engines
// send the new movie profile.
inline constexpr const char* kStreamingQualityChangedNotification = "streamingQualityChanged";
// A session ended: the browser lays its screen out again.
inline constexpr const char* kRedrawScreenNoOrientationRecomputeNotification = "redrawScreenNoOrientationRecompute";
// The browser's keyboard button and the framebuffer engine's "sk" / "hk" raise and lower the
// session's keyboard.
inline constexpr const char* kToggleKeyboardNotification = "toggleKeyboard";
inline constexpr const char* kShowKeyboardNotification = "showKeyboard";
inline constexpr const char* kHideKeyboardNotification = "hideKeyboard";
// The session views report to the browser: a page of one of the server's windows changed
// ("updateUI", then "updateTargetPage"), the server opened a window ("addNewTargetPage"), the
// person asked for the full screen; kBrowserLocationKey holds [address, title, window id],
// written and read only by the two functions below.
inline constexpr const char* kUpdateUINotification = "updateUI";
inline constexpr const char* kAddNewTargetPageNotification = "addNewTargetPage";
inline constexpr const char* kUpdateTargetPageNotification = "updateTargetPage";
inline constexpr const char* kFullScreenSwitchNotification = "fullScreenSwitch";
inline constexpr const char* kBrowserLocationKey = "browserLocation";
// A page of one of the server's windows; "0" names the session's own window.
struct BrowserLocation {
  std::string address;
  std::string title;
  std::string tabId = "0";
};
// The user info {"browserLocation": [address, title, window id]}.
platform::Dictionary browserLocationUserInfo(const BrowserLocation& location);
// The page a user info names; nullopt without an array of at least an address and a title (a
// missing window id is "0", a field that is not text is read as its text or "").
std::optional<BrowserLocation> browserLocationIn(const platform::Dictionary& userInfo);
// A session tab was picked: posted by the web-pages table and the framebuffer engine.
inline constexpr const char* kWebpagesFlashSelectedNotification = "webpagesFlashSelected";

// The file manager's activity view and editor, also shown for the cloud providers and the Wi-Fi
// transfer.
inline constexpr const char* kShowActivityViewNotification = "showActivityView";
inline constexpr const char* kHideActivityViewNotification = "hideActivityView";
inline constexpr const char* kShowActivityViewCloseNotification = "showActivityViewClose";
inline constexpr const char* kShowDocumentsinEditorNotification = "showDocumentsinEditor";
// The user-info key of a file token in its serialized form (the editor's document).
inline constexpr const char* kFileTokenKey = "filetoken";
// The tag of the information alerts that the file manager and the cloud providers show.
inline constexpr int kFileInformationAlertTag = 99999;

}  // namespace tandor
