#pragma once
// An OpenGL ES 2.0 context through EGL, without a display: Mesa's surfaceless platform (a
// pbuffer surface where the configuration offers one), rendered by llvmpipe when there is no
// GPU. Views draw into frame buffers of their own, so the context needs no window surface.
#include <memory>

namespace platform {

class GLContext {
 public:
  // A new context, or nullptr (with the reason logged) when EGL or ES 2.0 is not available.
  static std::unique_ptr<GLContext> create();
  // Sets up the process's display (which loads the graphics driver, the slow part of the first
  // create()) on a thread of its own; does nothing after the first call. A create() meanwhile
  // waits only for the rest of it.
  static void prepareInBackground();
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  // Makes this context current on the calling thread; false when EGL refuses.
  bool makeCurrent();

 private:
  GLContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
};

}  // namespace platform
