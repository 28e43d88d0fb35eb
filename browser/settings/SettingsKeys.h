/*
 * Gives each stored setting one shared name, so that the code that writes a value and the code
 * that reads it use the same string. Changing a string cuts the setting off from values already
 * saved under it.
 */
#pragma once
// User-defaults keys of the browser's settings.
namespace tandor {

inline constexpr const char* QuilmActiveMode = "QuilmActiveMode";
inline constexpr const char* QuilmPortValue = "QuilmPortValue";
inline constexpr const char* QuilmPrivateBrowsing = "QuilmPrivateBrowsing";
inline constexpr const char* QuilmBrightness = "QuilmBrightness";
inline constexpr const char* QuilmFlashDetect = "QuilmFlashDetect";
inline constexpr const char* QuilmGamingKeyboard = "QuilmGamingKeyboard";
inline constexpr const char* QuilmShowFlashPopup = "QuilmShowFlashPopup";
inline constexpr const char* QuilmDataSaving = "QuilmDataSaving";
inline constexpr const char* QuilmPopupBlocker = "QuilmPopupBlocker";
// Holds the row picked in UserAgentViewController, not the agent string itself.
inline constexpr const char* QuilmUserAgent1 = "QuilmUserAgent1";
inline constexpr const char* QuilmHomePage = "QuilmHomePage";
// ColorPickerViewController falls back to this key when it was given none.
inline constexpr const char* QuilmBackgroundColor = "QuilmBackgroundColor";
inline constexpr const char* QuilmRotationLock = "QuilmRotationLock";
inline constexpr const char* QuilmLeftJoyStick = "QuilmLeftJoyStick";
inline constexpr const char* QuilmRightJoyStick = "QuilmRightJoyStick";
inline constexpr const char* kDeviceUserAgentKey = "deviceua";

}  // namespace tandor
