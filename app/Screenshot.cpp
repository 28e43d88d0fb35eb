#include "app/Screenshot.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRenderer.h"

namespace tandor {

bool writeScreenshot(const std::filesystem::path& path) {
  const platform::Screen& screen = platform::Screen::main();
  platform::ScreenRenderer renderer(screen.bounds().size, screen.scale());
  renderer.update(platform::Application::shared().keyWindow());
  bool written = renderer.writePNG(path);
  if (written) {
    platform::logInfo("screenshot saved in " + path.string());
  } else {
    platform::logError("could not save the screenshot in " + path.string());
  }
  return written;
}

}  // namespace tandor
