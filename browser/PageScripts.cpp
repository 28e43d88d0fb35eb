/*
 * Builds script text by reading a bundled definition file and, for lookups and detection,
 * appending a call to one of its functions.
 */
#include "browser/PageScripts.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"

namespace tandor {
namespace {
// A file that can't be read gives an empty string, which the callers' statics then keep for the
// rest of the run.
std::string resourceScript(const std::string& name) {
  auto data = platform::readFile(platform::AppFolders::resourcePath(name, "js"));
  return data ? std::string(data->begin(), data->end()) : std::string();
}
}  // namespace

std::string linkTargetLookupScript(const std::string& address) {
  static const std::string definition = resourceScript("LinkTargets");
  // A JSON string is a JavaScript string literal.
  return definition + "\ngetLinkTargets(" +
         nlohmann::json(address).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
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
