#include "platform/ui/DisplayConnection.h"

// Kept apart: the X11 headers that this one brings in define macros (None, Status, Bool) that
// other code's names would collide with.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace platform {

int displayConnectionDescriptor(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
    return ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
  return -1;
}

}  // namespace platform
