#pragma once
// PNG bytes of pictures drawn or decoded for the player's document pages.
#include <optional>
#include <string>

#include "platform/media/StillPicture.h"

typedef struct _cairo_surface cairo_surface_t;

namespace tandor {

// nullopt when the surface cannot be written.
std::optional<std::string> pngOfSurface(cairo_surface_t* surface);
// An RGB or RGBA picture; nullopt when it is empty or cannot be written.
std::optional<std::string> pngOfPicture(const platform::Picture& picture);

}  // namespace tandor
