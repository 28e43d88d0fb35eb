#pragma once
// The session input's pictures ("pointer.png", "circle.png", the arrow and joystick images),
// kept in the resources' "images" folder.
#include <memory>
#include <string>

#include "platform/ui/Image.h"

namespace tandor {

// The image of that file name, or nullptr when it is missing.
std::shared_ptr<platform::Image> inputImage(const std::string& name);

}  // namespace tandor
