/*
 * Draws the main screen once into a renderer of its own, saves the result as a PNG and logs the
 * outcome with the path.
 */
#include "app/Screenshot.h"

#include "platform/foundation/Log.h"
#include "platform/gl/GLView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Window.h"

namespace tandor {

bool writeScreenshot(const std::filesystem::path& path) {
  const platform::Screen& screen = platform::Screen::main();
  // The size is in points and the scale makes pixels of it: 1024 by 768 at scale 2 gives 2048 by
  // 1536.
  platform::ScreenRenderer renderer(screen.bounds().size, screen.scale());
  platform::Window* window = platform::Application::shared().keyWindow();
  // The screen's drawing shows what video views last read back; a screenshot shows their latest.
  if (window) platform::GLView::updateShownPictures(*window);
  // Without a key window a null pointer is passed on, and the file is still attempted.
  renderer.update(window);
  bool written = renderer.writePNG(path);
  if (written) {
    platform::logInfo("screenshot saved in " + path.string());
  } else {
    platform::logError("could not save the screenshot in " + path.string());
  }
  return written;
}

}  // namespace tandor
