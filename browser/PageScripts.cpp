#include "browser/PageScripts.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/web/JavaScriptString.h"

namespace tandor {
namespace {
std::string resourceScript(const std::string& name) {
  auto data = platform::readFile(platform::AppFolders::resourcePath(name, "js"));
  return data ? std::string(data->begin(), data->end()) : std::string();
}
}  // namespace

std::string linkTargetLookupScript(const std::string& address) {
  static const std::string definition = resourceScript("LinkTargets");
  // A JSON string is a JavaScript string literal.
  return definition + "\ngetLinkTargets(" + nlohmann::json(address).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
}

const std::string& popupCaptureScript() {
  static const std::string script = resourceScript("PopupCapture");
  return script;
}

std::string embedDetectionScript() {
  static const std::string definition = resourceScript("PluginDetection");
  return definition + "\nquilmdetectFlash();";
}

std::string embedLibraryDetectionScript() {
  static const std::string definition = resourceScript("PluginDetection");
  return definition + "\nquilmdetectFlash1();";
}

}  // namespace tandor

namespace tandor {

const std::string& pageToolsScript() {
  static const std::string script = resourceScript("searchtext");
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
