#pragma once
// Notifications that the settings screen and its pickers post (object: the posting screen, no
// user information), through which the browser screen, the root screen and the remote session
// react to a changed setting.
#include "common/SharedNotifications.h"

namespace tandor {

inline constexpr const char* kRedrawScreenNotification = "redrawScreen";
inline constexpr const char* kHistoryDeletedNotification = "historyDeleted";
inline constexpr const char* kChangeUserAgentNotification = "changeUserAgent";
inline constexpr const char* kSetProfileCookiesNotification = "setProfileCookies";
inline constexpr const char* kStopFlashSessionImmediatelyNotification = "stopFlashSessionImmediately";
inline constexpr const char* kDataSavingChangedNotification = "dataSavingChanged";
inline constexpr const char* kPrivateBrowsingChangedNotification = "privateBrowsingChanged";
inline constexpr const char* kFontSizeChangedNotification = "fontSizeChanged";
inline constexpr const char* kUserAgentChangedNotification = "userAgentChanged";
inline constexpr const char* kTimezoneChangedNotification = "timezoneChanged";
inline constexpr const char* kChangeTimezoneNotification = "changeTimezone";
inline constexpr const char* kPrintWebPageNotification = "printWebPage";
inline constexpr const char* kSelectColorNotification = "selectColor";
inline constexpr const char* kSearchTextNotification = "searchText";
inline constexpr const char* kSelectLocationNotification = "selectLocation";
inline constexpr const char* kPublishURLToFBNotification = "publishURLToFB";
inline constexpr const char* kShareLinkByMailNotification = "shareLinkByMail";

}  // namespace tandor
