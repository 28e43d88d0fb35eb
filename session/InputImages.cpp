#include "session/InputImages.h"

#include "platform/foundation/AppFolders.h"

namespace tandor {

std::shared_ptr<platform::Image> inputImage(const std::string& name) {
  return platform::Image::withContentsOfFile(platform::AppFolders::resources() / "images" / name);
}

}  // namespace tandor
