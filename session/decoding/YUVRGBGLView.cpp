#include "session/decoding/YUVRGBGLView.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "session/decoding/JpegFile.h"

namespace tandor {

namespace {

constexpr int kTextureLimit = 2048;

const GLfloat kVertices[] = {1, -1, 0, 1, 1, 0, -1, 1, 0, -1, -1, 0};
const GLubyte kIndices[] = {0, 1, 2, 2, 3, 0};
constexpr GLsizei kVertexStride = 3 * sizeof(GLfloat);

}  // namespace

YUVRGBGLView::YUVRGBGLView(platform::Rect frame, double screenScale, bool superSample)
    : GLView(frame), superSample_(superSample) {
  applyScaleRule(screenScale, superSample);
  if (!setupContext() || !setupRenderBuffer() || !setupFrameBuffer() || !compileShaders()) {
    bFail_ = true;
    return;
  }
  setupVBOs();
  glClearColor(0, 0, 0, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glVertexAttribPointer(positionSlot_, 3, GL_FLOAT, GL_FALSE, kVertexStride, nullptr);
}

YUVRGBGLView::~YUVRGBGLView() { destroy(); }

std::shared_ptr<YUVRGBGLView> YUVRGBGLView::createViewWithBounds(platform::Rect bounds, int videoWidth,
                                                                 int videoHeight, bool fit, bool superSample,
                                                                 double screenScale) {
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

int YUVRGBGLView::getMinPowerOf2(int n) {
  for (int p = 2; p <= 1024; p *= 2) {
    if (p >= n) return p;
  }
  return kTextureLimit;
}

void YUVRGBGLView::applyScaleRule(double screenScale, bool superSample) {
  if (screenScale > 0 && screenScale != 1.0) {
    setContentScaleFactor(screenScale);
  } else if (superSample) {
    setContentScaleFactor(2.0);
  }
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

bool YUVRGBGLView::makeCurrent() const { return context_ && context_->makeCurrent(); }

bool YUVRGBGLView::setupRenderBuffer() {
  glGenRenderbuffers(1, &colorRenderBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorRenderBuffer_);
  int pixelWidth = 0, pixelHeight = 0;
  if (!renderbufferStorageFromDrawable(pixelWidth, pixelHeight)) {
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

unsigned YUVRGBGLView::compileShader(const std::string& name, unsigned type) {
  auto text = platform::readFile(platform::AppFolders::resourcePath(name, "glsl"));
  if (!text) {
    platform::logError("Error loading shader: " + name + " could not be read");
    return 0;
  }
  GLuint shader = glCreateShader(type);
  const auto* source = reinterpret_cast<const GLchar*>(text->data());
  const GLint length = static_cast<GLint>(text->size());
  glShaderSource(shader, 1, &source, &length);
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
  GLuint vertexShader = compileShader("yuvrgb_vertex_shader", GL_VERTEX_SHADER);
  GLuint fragmentShader =
      compileShader(slowDevice() ? "yuvrgb_frag_shader_slow" : "yuvrgb_frag_shader", GL_FRAGMENT_SHADER);
  if (!vertexShader || !fragmentShader) {
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vertexShader);
  glAttachShader(program_, fragmentShader);
  glLinkProgram(program_);
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  GLint linked = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    char message[256] = {};
    glGetProgramInfoLog(program_, sizeof message, nullptr, message);
    platform::logError(message);
    return false;
  }
  glUseProgram(program_);
  positionSlot_ = glGetAttribLocation(program_, "Position");
  if (positionSlot_ < 0) return false;
  glEnableVertexAttribArray(positionSlot_);
  textureUniform_[0] = glGetUniformLocation(program_, "tex0");
  textureUniform_[1] = glGetUniformLocation(program_, "tex1");
  textureUniform_[2] = glGetUniformLocation(program_, "tex2");
  ratioSlot_ = glGetUniformLocation(program_, "ratio");
  gammaSlot_ = glGetUniformLocation(program_, "gammaRGB");
  colorSlot_ = glGetUniformLocation(program_, "color");
  return true;
}

void YUVRGBGLView::setupVBOs() {
  glGenBuffers(1, &vertexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
}

unsigned YUVRGBGLView::createTextureWithData(const void* data, int width, int height) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
  if (glGetError() != GL_NO_ERROR) bFail_ = true;
  return texture;
}

unsigned YUVRGBGLView::createZeroTexture(int width, int height) {
  void* zeros = std::calloc(static_cast<std::size_t>(width) * height, 1);
  if (!zeros) {
    bFail_ = true;
    return 0;
  }
  GLuint texture = createTextureWithData(zeros, width, height);
  std::free(zeros);
  return texture;
}

void YUVRGBGLView::renderPicture(const PictureData& picture, int width, int height) {
  if (bFail_ || !picture.isAllocated() || !makeCurrent()) return;
  width = std::min(width, picture.width());
  height = std::min(height, picture.height());
  const int* linesize = picture.linesize();
  if (width <= 0 || height <= 0 || height > kTextureLimit || linesize[0] > kTextureLimit ||
      linesize[1] > kTextureLimit / 2 || linesize[2] > kTextureLimit / 2 || !picture.plane(1) || !picture.plane(2)) {
    return;
  }
  const bool first = textures_[0] == 0;
  if (first) {
    glWidth_ = glHeight_ = getMinPowerOf2(kTextureLimit);
    videoWidth_ = width;
    videoHeight_ = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorRenderBuffer_);
  glUseProgram(program_);

  glUniform2f(ratioSlot_, static_cast<float>((width - 1.0) / glWidth_), static_cast<float>((height - 1.0) / glHeight_));
  GLint viewportWidth = 0, viewportHeight = 0;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &viewportWidth);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &viewportHeight);
  glViewport(0, 0, viewportWidth, viewportHeight);
  glUniform3f(gammaSlot_, gammaRed_, gammaGreen_, gammaBlue_);
  glUniform1f(colorSlot_, color_);

  for (int plane = 0; plane < 3; ++plane) {
    const int divisor = plane == 0 ? 1 : 2;
    glActiveTexture(GL_TEXTURE0 + plane);
    if (first) {
      textures_[plane] = createZeroTexture(glWidth_ / divisor, glHeight_ / divisor);
      glUniform1i(textureUniform_[plane], plane);
    }
    glBindTexture(GL_TEXTURE_2D, textures_[plane]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, linesize[plane], height / divisor, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                    picture.plane(plane));
  }
  if (bFail_) return;

  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glVertexAttribPointer(positionSlot_, 3, GL_FLOAT, GL_FALSE, kVertexStride, nullptr);
  glDrawElements(GL_TRIANGLES, sizeof kIndices, GL_UNSIGNED_BYTE, nullptr);
  presentRenderbuffer();
}

platform::RGBAImage YUVRGBGLView::lastPictureRGBA() const {
  if (bFail_ || !framebuffer_ || !makeCurrent()) return {};
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorRenderBuffer_);
  GLint width = 0, height = 0;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
  return readPixels(width, height);
}

bool YUVRGBGLView::saveAsImage(const std::filesystem::path& path) { return writeJpegFile(lastPictureRGBA(), path); }

void YUVRGBGLView::destroy() {
  if (!context_) return;
  if (context_->makeCurrent()) {
    for (GLuint& texture : textures_) {
      if (texture) glDeleteTextures(1, &texture);
      texture = 0;
    }
    if (colorRenderBuffer_) glDeleteRenderbuffers(1, &colorRenderBuffer_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
    if (program_) glDeleteProgram(program_);
  }
  colorRenderBuffer_ = framebuffer_ = vertexBuffer_ = indexBuffer_ = program_ = 0;
  context_.reset();
}

}  // namespace tandor
