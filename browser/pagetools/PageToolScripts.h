#pragma once
// The page tools' script (resources/searchtext.js) and the calls into it: find in page, the
// font step and the elements under a point.
#include <string>

namespace tandor {

// The script itself, run before each call into it.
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
