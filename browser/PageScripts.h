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

namespace tandor {

// The page tools' script (resources/searchtext.js), run before each call into it.
const std::string& pageToolsScript();
// "highlightAll(text,index)" with the text as a string literal: quotes in it neither break the
// call nor run in the page.
std::string highlightAllScript(const std::string& text, int index);
std::string scrollToIndexScript(int index);
std::string changefontScript(int step);
std::string elementsAtPointScript(int x, int y);
// The number of matches, as text (the web view answers strings only).
inline constexpr const char* kSearchTextCountScript = "String(searchTextCount)";
inline constexpr const char* kHighlightRemoveAllScript = "highlightRemoveAll()";

}  // namespace tandor
