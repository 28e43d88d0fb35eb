#pragma once
// The browser screen's own scripts, run in its tabs' pages (resources/LinkTargets.js and
// resources/PopupCapture.js).
#include <string>

namespace tandor {

// Defines getLinkTargets and calls it for `address`, handed over as a string literal so that
// any character of the address is safe.
std::string linkTargetLookupScript(const std::string& address);

// Keeps the page's window.open as open_new_window and sends its pop-ups to "vantor://" + url.
const std::string& popupCaptureScript();

// The plug-in detection scripts: each defines the detection functions and calls one, answering
// "1" when the page carries plug-in content (an embedded object; an embedding library).
std::string embedDetectionScript();
std::string embedLibraryDetectionScript();

inline constexpr const char* kCapturedPopupScheme = "vantor";
inline constexpr const char* kCapturedPopupPrefix = "vantor://";

}  // namespace tandor
