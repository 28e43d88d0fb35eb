/*
 * Builds the JavaScript text that the page tools evaluate in a page. The library is read from the
 * resources once and kept, and each of the other functions formats one call into it. Running the
 * text, library first, is left to the caller.
 */
#include "browser/pagetools/PageToolScripts.h"

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/web/JavaScriptString.h"

namespace tandor {

const std::string& pageToolsScript() {
  static const std::string script = [] {
    // A failed read gives an empty script, and that is kept as well: the file is not tried again.
    auto data = platform::readFile(platform::AppFolders::resourcePath("searchtext", "js"));
    return data ? std::string(data->begin(), data->end()) : std::string();
  }();
  return script;
}

std::string highlightAllScript(const std::string& text, int index) {
  return "highlightAll(" + platform::javaScriptStringLiteral(text) + "," + std::to_string(index) + ")";
}

std::string scrollToIndexScript(int index) { return "scrollToIndex(" + std::to_string(index) + ")"; }

std::string changefontScript(int step) { return "changefont(" + std::to_string(step) + ")"; }

std::string elementsAtPointScript(int x, int y) {
  return "MyAppGetHTMLElementsAtPoint(" + std::to_string(x) + "," + std::to_string(y) + ");";
}

}  // namespace tandor
