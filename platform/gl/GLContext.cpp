/*
 * Creates OpenGL ES 2.0 contexts that need no window, all on one EGL display. The display is set
 * up once, either early by prepareInBackground() or by the first create(), and whichever comes
 * second waits for it. A new context is not yet bound: makeCurrent() has to succeed on the calling
 * thread before GL calls or currentRendersInSoftware() are of use.
 */
#include "platform/gl/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>
#include <future>
#include <mutex>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

namespace platform {

namespace {

// The process's EGL display, initialised once and kept for the life of the process.
EGLDisplay sharedDisplay() {
  static EGLDisplay display = EGL_NO_DISPLAY;
  static std::once_flag once;
  // Runs once even when it fails: the display then stays EGL_NO_DISPLAY, the error is logged a
  // single time and each create() returns null.
  std::call_once(once, [] {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay candidate = EGL_NO_DISPLAY;
    // The surfaceless platform needs no display server, so it is tried first, with the default
    // display as the fallback.
    if (getPlatformDisplay) candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (candidate == EGL_NO_DISPLAY) candidate = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (candidate != EGL_NO_DISPLAY && eglInitialize(candidate, &major, &minor)) {
      display = candidate;
    } else {
      logError("EGL display could not be initialised");
    }
  });
  return display;
}

}  // namespace

// Only the first call gets a future tied to the work; later calls get an empty one, so check
// valid() before waiting. The future comes from std::async, so destroying it blocks until the
// display is ready.
std::future<void> GLContext::prepareInBackground() {
  static std::once_flag once;
  std::future<void> preparing;
  std::call_once(once, [&] { preparing = std::async(std::launch::async, [] { sharedDisplay(); }); });
  return preparing;
}

std::unique_ptr<GLContext> GLContext::create() {
  EGLDisplay display = sharedDisplay();
  if (display == EGL_NO_DISPLAY) return nullptr;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    logError("EGL offers no OpenGL ES");
    return nullptr;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_ES2_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     8,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // A failed call and an empty match are treated alike: the context is then created without a
  // config, and no pbuffer is made.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count)) count = 0;

  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context =
      eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    logError("OpenGL ES 2.0 context could not be created");
    return nullptr;
  }
  std::unique_ptr<GLContext> result(new GLContext);
  result->display_ = display;
  result->context_ = context;
  if (count > 0) {
    // One pixel is enough, as the surface only gives eglMakeCurrent something to bind. If it
    // cannot be made, surface_ stays unset and makeCurrent() binds the context with no surface.
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
    if (surface != EGL_NO_SURFACE) result->surface_ = surface;
  }
  return result;
}

GLContext::~GLContext() {
  // EGL puts off destroying a context while it is current, so it is released first if this thread
  // has it bound.
  if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_) eglDestroySurface(display_, surface_);
  eglDestroyContext(display_, context_);
}

bool GLContext::makeCurrent() {
  EGLSurface surface = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
  return eglMakeCurrent(display_, surface, surface, context_) == EGL_TRUE;
}

bool GLContext::currentRendersInSoftware() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString gives null when no context is current, and the answer is then false.
  if (!name) return false;
  // The names are matched in lower case and anywhere in the text, since a renderer string may
  // carry further details around them.
  const std::string renderer = text::toLower(name);
  for (const char* software : {"llvmpipe", "softpipe", "swrast"}) {
    if (renderer.find(software) != std::string::npos) return true;
  }
  return false;
}

}  // namespace platform
