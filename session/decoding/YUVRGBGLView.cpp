#include "session/decoding/YUVRGBGLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "session/decoding/JpegFile.h"

namespace tandor {

namespace {

// The quad in clip coordinates, corner by corner around it: one fan of two triangles.
const GLfloat kVertices[] = {1, -1, 0, 1, 1, 0, -1, 1, 0, -1, -1, 0};
constexpr GLsizei kVertexStride = 3 * sizeof(GLfloat);
constexpr GLuint kPositionAttribute = 0;
// Put before the fragment program's text for the program that applies gamma and colour.
constexpr const char* kAdjustDefinition = "#define ADJUST 1\n";

}  // namespace

YUVRGBGLView::YUVRGBGLView(platform::Rect frame, double screenScale, bool superSample, Drawing drawing)
    : GLView(frame), conversionWay_(pictureconversion::forced()), superSample_(superSample) {
  applyScaleRule(screenScale, superSample);
  drawablePixelSize(renderWidth_, renderHeight_);
  // Supersampled for a screen of scale 1: the screen shows half as many pixels each way.
  const bool halved = superSample && !(screenScale > 0 && screenScale != 1.0) && renderWidth_ > 1 && renderHeight_ > 1;
  screenWidth_ = halved ? renderWidth_ / 2 : renderWidth_;
  screenHeight_ = halved ? renderHeight_ / 2 : renderHeight_;
  auto setUp = [this] {
    if (!setup()) bFail_ = true;
  };
  if (drawing == Drawing::OnCallingThread) {
    setUp();
    return;
  }
  // The set-up (a context, the first one in the process loads the graphics driver, and two
  // compiled programs) is the render thread's first task: the caller goes on at once, and the
  // pictures handed over meanwhile are drawn after it.
  renderThread_ = std::make_unique<platform::GLRenderThread>();
  renderThread_->post(std::move(setUp));
}

YUVRGBGLView::~YUVRGBGLView() { destroy(); }

std::shared_ptr<YUVRGBGLView> YUVRGBGLView::createViewWithBounds(platform::Rect bounds, int videoWidth, int videoHeight,
                                                                 bool fit, bool superSample, double screenScale) {
  return std::make_shared<YUVRGBGLView>(fittedFrame(bounds, videoWidth, videoHeight, fit), screenScale, superSample);
}

void YUVRGBGLView::updateViewWithBounds(platform::Rect bounds, int videoWidth, int videoHeight, bool fit,
                                        bool superSample, double screenScale) {
  superSample_ = superSample;
  applyScaleRule(screenScale, superSample);
  setFrame(fittedFrame(bounds, videoWidth, videoHeight, fit));
}

platform::Rect YUVRGBGLView::fittedFrame(platform::Rect bounds, int videoWidth, int videoHeight, bool fit) {
  const float W = static_cast<float>(bounds.width());
  const float H = static_cast<float>(bounds.height());
  const float vw = static_cast<float>(videoWidth);
  const float vh = static_cast<float>(videoHeight);
  if (vw <= 0 || vh <= 0 || H <= 0) return {0, 0, W, H};
  float w, h;
  const bool wider = W / H > vw / vh;
  if (fit == wider) {
    h = H;
    w = H * vw / vh;
  } else {
    w = W;
    h = W * vh / vw;
  }
  return {(W - w) * 0.5f, (H - h) * 0.5f, w, h};
}

void YUVRGBGLView::applyScaleRule(double screenScale, bool superSample) {
  if (screenScale > 0 && screenScale != 1.0) {
    setContentScaleFactor(screenScale);
  } else if (superSample) {
    setContentScaleFactor(2.0);
  }
}

bool YUVRGBGLView::runGL(const platform::GLRenderThread::Task& work) const {
  if (destroyed_) return false;
  if (!renderThread_) {
    work();
    return true;
  }
  postWork(nullptr);
  return renderThread_->run(work);
}

void YUVRGBGLView::postWork(platform::GLRenderThread::Task work) const {
  if (shownAccount_) {
    work = [account = std::exchange(shownAccount_, nullptr), work = std::move(work)] {
      account();
      if (work) work();
    };
  }
  if (work) renderThread_->post(std::move(work));
}

bool YUVRGBGLView::setup() {
  if (!setupContext()) return false;
  convertsOnProcessor_ =
      conversionWay_ == pictureconversion::Way::Processor ||
      (conversionWay_ == pictureconversion::Way::FromRenderer && platform::GLContext::currentRendersInSoftware());
  drawsWithGraphics_ = !convertsOnProcessor_;
  // Converting on the processor, the view draws into no buffer of its own and with no program:
  // building the programs (some 125 ms of the processor for a software renderer) is left out.
  if (!convertsOnProcessor_) {
    if (!setupRenderBuffer() || !setupFrameBuffer() || !setupScreenTarget() || !compileShaders()) return false;
    setupVBOs();
    glClearColor(0, 0, 0, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  return true;
}

bool YUVRGBGLView::setupContext() {
  context_ = platform::GLContext::create();
  if (!context_) {
    platform::logError("Failed to initialize OpenGLES 2.0 context");
    return false;
  }
  if (!context_->makeCurrent()) {
    platform::logError("Failed to set current OpenGL context");
    return false;
  }
  return true;
}

bool YUVRGBGLView::setupRenderBuffer() {
  glGenRenderbuffers(1, &colorRenderBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorRenderBuffer_);
  if (!renderbufferStorage(renderWidth_, renderHeight_)) {
    platform::logError("Failed to allocate the video view's render buffer");
    return false;
  }
  return true;
}

bool YUVRGBGLView::setupFrameBuffer() {
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderBuffer_);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool YUVRGBGLView::setupScreenTarget() {
  glGenRenderbuffers(1, &screenRenderBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, screenRenderBuffer_);
  if (!renderbufferStorage(screenWidth_, screenHeight_)) {
    platform::logError("Failed to allocate the video view's screen buffer");
    return false;
  }
  glGenFramebuffers(1, &screenFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screenRenderBuffer_);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

unsigned YUVRGBGLView::compileShader(const std::string& name, unsigned type, bool adjusted) {
  auto text = platform::readFile(platform::AppFolders::resourcePath(name, "glsl"));
  if (!text) {
    platform::logError("Error loading shader: " + name + " could not be read");
    return 0;
  }
  GLuint shader = glCreateShader(type);
  const GLchar* sources[] = {adjusted ? kAdjustDefinition : "", reinterpret_cast<const GLchar*>(text->data())};
  const GLint lengths[] = {-1, static_cast<GLint>(text->size())};
  glShaderSource(shader, 2, sources, lengths);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (!compiled) {
    char message[256] = {};
    glGetShaderInfoLog(shader, sizeof message, nullptr, message);
    platform::logError(message);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

bool YUVRGBGLView::compileShaders() {
  if (!buildProgram(plain_, false) || !buildProgram(adjusted_, true)) return false;
  glEnableVertexAttribArray(kPositionAttribute);
  return true;
}

bool YUVRGBGLView::buildProgram(Program& program, bool adjusted) {
  GLuint vertexShader = compileShader("yuvrgb_vertex_shader", GL_VERTEX_SHADER, false);
  GLuint fragmentShader =
      compileShader(slowDevice() ? "yuvrgb_frag_shader_slow" : "yuvrgb_frag_shader", GL_FRAGMENT_SHADER, adjusted);
  if (!vertexShader || !fragmentShader) {
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return false;
  }
  program.id = glCreateProgram();
  glAttachShader(program.id, vertexShader);
  glAttachShader(program.id, fragmentShader);
  // Both programs read the quad from the same attribute, so the vertex setup is shared.
  glBindAttribLocation(program.id, kPositionAttribute, "Position");
  glLinkProgram(program.id);
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  GLint linked = GL_FALSE;
  glGetProgramiv(program.id, GL_LINK_STATUS, &linked);
  if (!linked) {
    char message[256] = {};
    glGetProgramInfoLog(program.id, sizeof message, nullptr, message);
    platform::logError(message);
    return false;
  }
  if (glGetAttribLocation(program.id, "Position") != static_cast<GLint>(kPositionAttribute)) return false;
  glUseProgram(program.id);
  for (int plane = 0; plane < 3; ++plane) {
    glUniform1i(glGetUniformLocation(program.id, ("tex" + std::to_string(plane)).c_str()), plane);
  }
  program.ratio = glGetUniformLocation(program.id, "ratio");
  program.yScale = glGetUniformLocation(program.id, "yScale");
  program.gamma = glGetUniformLocation(program.id, "gammaRGB");
  program.color = glGetUniformLocation(program.id, "color");
  return true;
}

void YUVRGBGLView::setupVBOs() {
  glGenBuffers(1, &vertexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
  glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, kVertexStride, nullptr);
}

// The luma texture holds the widest plane's rows (line sizes, padding included) and the
// picture's rows, both rounded up to even so that the chroma textures are exactly half as wide
// and high: a texture coordinate then falls on the same sample in all three planes. Textures
// are replaced only when that size changes.
bool YUVRGBGLView::textureSize(const Planes& picture, int height, int& width, int& textureHeight) const {
  const auto& linesize = picture.linesize;
  width = std::max(linesize[0], 2 * std::max(linesize[1], linesize[2]));
  width += width & 1;
  textureHeight = height + (height & 1);
  return width <= maxTextureSize_ && textureHeight <= maxTextureSize_;
}

bool YUVRGBGLView::fitTextures(const Planes& picture, int pictureHeight) {
  int width = 0, height = 0;
  if (!textureSize(picture, pictureHeight, width, height)) return false;
  if (textures_[0] && width == glWidth_ && height == glHeight_) return true;
  deleteTextures();
  glWidth_ = width;
  glHeight_ = height;
  for (int plane = 0; plane < 3; ++plane) {
    const int divisor = plane == 0 ? 1 : 2;
    glActiveTexture(GL_TEXTURE0 + plane);
    textures_[plane] = createTexture(glWidth_ / divisor, glHeight_ / divisor);
  }
  return !bFail_;
}

unsigned YUVRGBGLView::createTexture(int width, int height) {
  // Zero-filled, so that the luma row that rounding an odd height up adds is defined.
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(width) * height);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, zeros.data());
  if (glGetError() != GL_NO_ERROR) bFail_ = true;
  return texture;
}

void YUVRGBGLView::deleteTextures() {
  for (GLuint& texture : textures_) {
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
  }
}

void YUVRGBGLView::renderPicture(std::shared_ptr<const PictureData> picture, int width, int height) {
  if (!picture || !picture->isAllocated()) return;
  const std::uint8_t* const planes[] = {picture->plane(0), picture->plane(1), picture->plane(2)};
  const int* linesizes = picture->linesize();
  width = std::min(width, picture->width());
  height = std::min(height, picture->height());
  renderPlanes(std::move(picture), planes, linesizes, width, height);
}

void YUVRGBGLView::renderPlanes(std::shared_ptr<const void> owner, const std::uint8_t* const planes[3],
                                const int linesizes[3], int width, int height, const PlanesAhead* next) {
  if (!owner || fail() || destroyed_) return;
  const Planes picture{{planes[0], planes[1], planes[2]}, {linesizes[0], linesizes[1], linesizes[2]}, width, height};
  const platform::PictureAdjustments adjustments{{gammaRed_, gammaGreen_, gammaBlue_}, color_};
  auto prepareNext = [&] {
    if (!next || !next->owner) return;
    preparePlanes(next->owner, next->planes, next->linesizes, next->width, next->height);
    // Not converted ahead after all (the view failed meanwhile): the account goes alone.
    postWork(nullptr);
  };
  if (showPrepared(owner, picture, adjustments, next && next->owner)) {
    prepareNext();
    return;
  }
  const std::uint64_t number = ++handedOver_;
  auto work = [this, owner = std::move(owner), picture, adjustments, number] {
    drawPicture(picture, adjustments);
    drawnNumber_ = number;
    if (shownWanted_.exchange(false)) publishShownPicture();
    tellFirstPictureDrawn();
  };
  if (renderThread_) {
    // The read-back marks the view for redrawing once the picture can be shown.
    postWork(std::move(work));
  } else {
    work();
    setNeedsDisplay();
  }
  prepareNext();
}

void YUVRGBGLView::preparePlanes(std::shared_ptr<const void> owner, const std::uint8_t* const planes[3],
                                 const int linesizes[3], int width, int height) {
  // Drawing with the graphics, there is nothing to do ahead.
  if (!owner || !renderThread_ || fail() || destroyed_ || drawsWithGraphics_) return;
  const Planes picture{{planes[0], planes[1], planes[2]}, {linesizes[0], linesizes[1], linesizes[2]}, width, height};
  const platform::PictureAdjustments adjustments{{gammaRed_, gammaGreen_, gammaBlue_}, color_};
  postWork([this, owner = std::move(owner), picture, adjustments]() mutable {
    prepare(std::move(owner), picture, adjustments);
  });
}

void YUVRGBGLView::prepare(std::shared_ptr<const void> owner, const Planes& picture,
                           const platform::PictureAdjustments& adjustments) {
  // Refused as drawPicture refuses it: the picture is then drawn (not) when handed over.
  int textureWidth = 0, textureHeight = 0;
  if (!convertsOnProcessor_ || bFail_ || !textureSize(picture, picture.height, textureWidth, textureHeight)) return;
  std::shared_ptr<platform::ScreenImage> target = freeImage();
  if (!converter_.convert(picture.data.data(), picture.linesize.data(), picture.width, picture.height, adjustments,
                          screenWidth_, screenHeight_, *target)) {
    return;
  }
  Prepared replaced;
  std::lock_guard lock(shownMutex_);
  replaced = std::exchange(prepared_, {std::move(owner), picture, adjustments, std::move(target)});
}

bool YUVRGBGLView::showPrepared(const std::shared_ptr<const void>& owner, const Planes& picture,
                                const platform::PictureAdjustments& adjustments, bool nextFollows) {
  Prepared ready;
  {
    std::lock_guard lock(shownMutex_);
    // The render thread works in order: a picture converted ahead was converted after every
    // picture handed over before it, so showing it here cannot be overtaken by one of them.
    const Prepared& prepared = prepared_;
    const bool sameOwner =
        prepared.owner == owner && !prepared.owner.owner_before(owner) && !owner.owner_before(prepared.owner);
    if (!prepared.image || !sameOwner || prepared.adjustments != adjustments || prepared.picture.data != picture.data ||
        prepared.picture.linesize != picture.linesize || prepared.picture.width != picture.width ||
        prepared.picture.height != picture.height) {
      return false;
    }
    ready = std::exchange(prepared_, {});
  }
  const std::uint64_t number = ++handedOver_;
  std::shared_ptr<platform::ScreenImage> image = std::move(ready.image);
  const bool wanted = shownWanted_.exchange(false);
  if (wanted) {
    showImage(std::exchange(image, nullptr), number);
  }
  // The planes are no longer read: the picture goes back to its owner now.
  ready.owner.reset();
  // The render thread's own account of the last picture drawn follows; a picture nobody asked
  // for waits there, as one it converted itself does.
  const bool accountWaiting = static_cast<bool>(shownAccount_);
  postWork(nullptr);
  shownAccount_ = [this, image = std::move(image), number, picture, adjustments]() mutable {
    drawnWidth_ = picture.width;
    drawnHeight_ = picture.height;
    drawnAdjustments_ = adjustments;
    converted_ = std::move(image);
    drawnNumber_ = number;
    presentRenderbuffer();
    // A picture already shown leaves the screen's ask for the next one.
    if (converted_ && shownWanted_.exchange(false)) publishShownPicture();
    tellFirstPictureDrawn();
  };
  if (!accountWaiting && !nextFollows) {
    std::weak_ptr<platform::View> view = weak_from_this();
    platform::RunLoop::main().performOnMainThread([view = std::move(view)] {
      if (auto shown = std::static_pointer_cast<YUVRGBGLView>(view.lock()); shown && !shown->destroyed_)
        shown->postWork(nullptr);
    });
  }
  if (wanted) setNeedsDisplay();
  return true;
}

void YUVRGBGLView::drawPicture(const Planes& picture, const platform::PictureAdjustments& adjustments) {
  const int width = picture.width, height = picture.height;
  if (bFail_ || width <= 0 || height <= 0 || !picture.data[0] || !picture.data[1] || !picture.data[2]) return;
  // Converting on the processor, a picture larger than textures is refused all the same.
  int textureWidth = 0, textureHeight = 0;
  const bool fits = convertsOnProcessor_ ? textureSize(picture, height, textureWidth, textureHeight)
                                         : context_->makeCurrent() && fitTextures(picture, height);
  if (!fits) return;
  drawnWidth_ = width;
  drawnHeight_ = height;
  drawnAdjustments_ = adjustments;
  if (convertsOnProcessor_ && !convertForScreen(picture)) return;
  if (!convertsOnProcessor_) drawWithProgram(picture);
  presentRenderbuffer();
}

void YUVRGBGLView::drawWithProgram(const Planes& picture) {
  const auto& linesize = picture.linesize;
  for (int plane = 0; plane < 3; ++plane) {
    const int divisor = plane == 0 ? 1 : 2;
    glActiveTexture(GL_TEXTURE0 + plane);
    glBindTexture(GL_TEXTURE_2D, textures_[plane]);
    // An odd height's last chroma row covers the last luma row alone.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, linesize[plane], (drawnHeight_ + divisor - 1) / divisor, GL_LUMINANCE,
                    GL_UNSIGNED_BYTE, picture.data[plane]);
  }
  drawTextures(screenFramebuffer_, screenWidth_, screenHeight_, true);
  renderBufferBehind_ = true;
}

bool YUVRGBGLView::convertForScreen(const Planes& picture) {
  // A picture converted but never handed to the screen is overwritten.
  std::shared_ptr<platform::ScreenImage> target = converted_ ? converted_ : freeImage();
  if (!converter_.convert(picture.data.data(), picture.linesize.data(), drawnWidth_, drawnHeight_, drawnAdjustments_,
                          screenWidth_, screenHeight_, *target)) {
    return false;
  }
  converted_ = std::move(target);
  return true;
}

void YUVRGBGLView::drawTextures(unsigned framebuffer, int width, int height, bool upsideDown) const {
  const Program& program = drawnAdjustments_.changeNothing() ? plain_ : adjusted_;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glUseProgram(program.id);
  glUniform2f(program.ratio, static_cast<float>((drawnWidth_ - 1.0) / glWidth_),
              static_cast<float>((drawnHeight_ - 1.0) / glHeight_));
  glUniform1f(program.yScale, upsideDown ? -1.0f : 1.0f);
  if (&program == &adjusted_) {
    glUniform3f(program.gamma, drawnAdjustments_.gamma[0], drawnAdjustments_.gamma[1], drawnAdjustments_.gamma[2]);
    glUniform1f(program.color, drawnAdjustments_.color);
  }
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

platform::RGBAImage YUVRGBGLView::lastPictureRGBA() const {
  platform::RGBAImage image;
  runGL([&] { image = readBack(); });
  return image;
}

std::shared_ptr<const platform::ScreenImage> YUVRGBGLView::shownPicture() const {
  // Held to the end, so that the answer is what was read back when asked: a read-back queued
  // here shows at the next drawing.
  std::unique_lock lock(shownMutex_);
  shownWanted_ = true;
  const bool behind = shownNumber_ < handedOver_;
  if (behind && !destroyed_) {
    if (!renderThread_) {
      lock.unlock();
      publishShownPicture();
      lock.lock();
    } else if (!readBackQueued_.exchange(true)) {
      // The pictures still queued read back as they are drawn; this covers a last picture
      // that was drawn before anyone asked.
      postWork([this] {
        readBackQueued_ = false;
        publishShownPicture();
      });
    }
  }
  return shown_;
}

std::shared_ptr<const platform::ScreenImage> YUVRGBGLView::currentShownPicture() const {
  std::lock_guard lock(shownMutex_);
  return shown_;
}

void YUVRGBGLView::updateShownPicture() {
  runGL([this] { publishShownPicture(); });
  setNeedsDisplay();
}

void YUVRGBGLView::publishShownPicture() const {
  std::shared_ptr<platform::ScreenImage> image;
  if (convertsOnProcessor_) {
    // The picture converted is handed over as it is; with none, nothing newer was drawn.
    image = std::move(converted_);
    if (!image) {
      std::lock_guard lock(shownMutex_);
      // A picture converted ahead may have been shown meanwhile by the owner's thread.
      shownNumber_ = std::max(shownNumber_, drawnNumber_);
      return;
    }
  } else {
    {
      std::lock_guard lock(shownMutex_);
      if (shown_ && shownNumber_ == drawnNumber_) return;
    }
    image = freeImage();
    readBackForScreen(*image);
  }
  showImage(std::move(image), drawnNumber_);
  // Drawn on the calling thread, the picture is read back while the screen draws: nothing to mark.
  if (!renderThread_) return;
  // A plain copy of the view's weak reference: turning it into a reference to a const view
  // would briefly own the view here, and when the owner let it go meanwhile, the view would be
  // destroyed on its own render thread, which cannot wait for itself to end.
  std::weak_ptr<platform::View> view = const_cast<YUVRGBGLView*>(this)->weak_from_this();
  platform::RunLoop::main().performOnMainThread([view = std::move(view)] {
    if (auto shown = view.lock()) shown->setNeedsDisplay();
  });
}

void YUVRGBGLView::showImage(std::shared_ptr<platform::ScreenImage> image, std::uint64_t number) const {
  std::lock_guard lock(shownMutex_);
  // A picture converted ahead and shown by the owner's thread is newer than any the render
  // thread still had to hand over: those are not shown after it.
  if (shown_ && number < shownNumber_) return;
  shown_ = std::move(image);
  shownNumber_ = number;
}

std::shared_ptr<platform::ScreenImage> YUVRGBGLView::freeImage() const {
  std::lock_guard lock(shownMutex_);
  for (const auto& image : images_) {
    if (image.use_count() != 1) continue;
    // Only the pool holds it: see the last reads of those who held it.
    std::atomic_thread_fence(std::memory_order_acquire);
    return image;
  }
  auto image = std::make_shared<platform::ScreenImage>();
  if (images_.size() < kPooledImages) images_.push_back(image);
  return image;
}

void YUVRGBGLView::tellFirstPictureDrawn() {
  if (firstDrawnTold_ || presentedCount() == 0) return;
  firstDrawnTold_ = true;
  // Only a weak reference leaves this thread (see publishShownPicture); the main thread takes
  // hold of the view, and calls it only while it lives.
  std::weak_ptr<platform::View> view = weak_from_this();
  platform::RunLoop::main().performOnMainThread([view = std::move(view)] {
    auto drawn = std::static_pointer_cast<YUVRGBGLView>(view.lock());
    if (drawn && drawn->firstPictureDrawn_) drawn->firstPictureDrawn_();
  });
}

void YUVRGBGLView::waitUntilDrawn() const {
  runGL([] {});
}

platform::RGBAImage YUVRGBGLView::readBack() const {
  if (bFail_) return {};
  if (convertsOnProcessor_) {
    std::shared_ptr<const platform::ScreenImage> latest = latestConverted();
    return latest ? platform::ScreenPictureConverter::toRGBA(*latest, renderWidth_, renderHeight_)
                  : platform::RGBAImage{};
  }
  if (!framebuffer_ || !context_->makeCurrent()) return {};
  if (renderBufferBehind_) {
    drawTextures(framebuffer_, renderWidth_, renderHeight_, false);
    renderBufferBehind_ = false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return readPixels(renderWidth_, renderHeight_);
}

void YUVRGBGLView::readBackForScreen(platform::ScreenImage& image) const {
  if (bFail_ || !screenFramebuffer_ || !context_->makeCurrent()) {
    image = {};
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
  readScreenPixels(screenWidth_, screenHeight_, image);
}

bool YUVRGBGLView::saveAsImage(const std::filesystem::path& path) { return writeJpegFile(lastPictureRGBA(), path); }

std::shared_ptr<const platform::ScreenImage> YUVRGBGLView::latestConverted() const {
  if (converted_) return converted_;
  std::lock_guard lock(shownMutex_);
  return shown_;
}

YUVRGBGLView::LastPicture YUVRGBGLView::keepLastPicture() const {
  if (bFail_) return [] { return platform::RGBAImage{}; };
  if (convertsOnProcessor_) {
    return [latest = latestConverted(), width = renderWidth_, height = renderHeight_] {
      return latest ? platform::ScreenPictureConverter::toRGBA(*latest, width, height) : platform::RGBAImage{};
    };
  }
  auto pixels = std::make_shared<const platform::RGBAImage>(readBack());
  return [pixels] { return *pixels; };
}

YUVRGBGLView::LastPicture YUVRGBGLView::destroyKeepingLastPicture() {
  LastPicture picture = [] { return platform::RGBAImage{}; };
  stop(&picture);
  return picture;
}

void YUVRGBGLView::stop(LastPicture* lastPicture) {
  if (destroyed_) return;
  destroyed_ = true;
  if (!renderThread_) {
    if (lastPicture) *lastPicture = keepLastPicture();
    freeGraphics();
    return;
  }
  renderThread_->dropQueued();
  dropPrepared();
  // The account of the last picture shown is no drawing: it is kept.
  auto account = std::exchange(shownAccount_, nullptr);
  if (lastPicture) {
    renderThread_->run([this, lastPicture, &account] {
      if (account) account();
      *lastPicture = keepLastPicture();
    });
  }
  account = nullptr;
  // Freeing the graphics ends the context, which takes tens of milliseconds where it renders in
  // software: a view still held elsewhere leaves that to its render thread, kept until it is
  // done, and the caller goes on. A view being destroyed waits for it.
  // A picture the render thread was converting ahead meanwhile is let go there at the end.
  auto finish = [this] {
    renderThread_->stop([this] {
      dropPrepared();
      freeGraphics();
    });
  };
  if (auto self = weak_from_this().lock()) {
    platform::FinishingDecoders::finish(std::move(self), finish);
  } else {
    finish();
  }
}

void YUVRGBGLView::dropPrepared() {
  Prepared dropped;
  std::lock_guard lock(shownMutex_);
  dropped = std::exchange(prepared_, {});
}

void YUVRGBGLView::freeGraphics() {
  if (!context_) return;
  if (context_->makeCurrent()) {
    deleteTextures();
    if (colorRenderBuffer_) glDeleteRenderbuffers(1, &colorRenderBuffer_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (screenRenderBuffer_) glDeleteRenderbuffers(1, &screenRenderBuffer_);
    if (screenFramebuffer_) glDeleteFramebuffers(1, &screenFramebuffer_);
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    for (Program* program : {&plain_, &adjusted_}) {
      if (program->id) glDeleteProgram(program->id);
      *program = {};
    }
  }
  colorRenderBuffer_ = framebuffer_ = vertexBuffer_ = screenRenderBuffer_ = screenFramebuffer_ = 0;
  context_.reset();
}

}  // namespace tandor
