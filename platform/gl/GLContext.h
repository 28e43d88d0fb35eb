#pragma once
// An OpenGL ES 2.0 context through EGL, without a display: Mesa's surfaceless platform (a
// pbuffer surface where the configuration offers one), rendered by llvmpipe when there is no
// GPU. Views draw into frame buffers of their own, so the context needs no window surface.
#include <future>
#include <memory>

namespace platform {

class GLContext {
 public:
  // A new context, or nullptr (with the reason logged) when EGL or ES 2.0 is not available.
  static std::unique_ptr<GLContext> create();
  // Sets up the process's display (which loads the graphics driver, the slow part of the first
  // create()) on a thread of its own. A create() meanwhile waits only for the rest of it. The
  // first call's answer stands for that thread (its destruction waits for the set-up to end), and
  // its caller keeps it until it no longer runs: a driver still loading while the process exits
  // races the teardown of the libraries. Later calls answer an empty future.
  static std::future<void> prepareInBackground();
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  // Makes this context current on the calling thread; false when EGL refuses.
  bool makeCurrent();
  // Whether the context draws with a software rasterizer (its renderer names llvmpipe, softpipe
  // or swrast), where drawing costs the processor as much as converting pixels outright. Asks
  // the context current on the calling thread.
  static bool currentRendersInSoftware();

 private:
  GLContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
};

}  // namespace platform
