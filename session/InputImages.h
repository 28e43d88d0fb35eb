#pragma once
// The session input's pictures: the arrow and joystick images kept in the resources' "images"
// folder, and the pointer images among the application's other resources.
#include <memory>
#include <string>

#include "platform/ui/Image.h"

namespace tandor {

// The image of that file name from the "images" folder, else from the resources themselves;
// nullptr when it is in neither.
std::shared_ptr<platform::Image> inputImage(const std::string& name);

}  // namespace tandor
