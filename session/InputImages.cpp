/*
 * Looks in the images folder first, so a picture there wins over a resource of the same name.
 */
#include "session/InputImages.h"

#include "platform/foundation/AppFolders.h"

namespace tandor {

std::shared_ptr<platform::Image> inputImage(const std::string& name) {
  if (auto image = platform::Image::withContentsOfFile(platform::AppFolders::resources() / "images" / name)) return image;
  return platform::Image::named(name);
}

}  // namespace tandor
