#pragma once
// The view that shows decoded video: it uploads the three planes of a planar YUV 4:2:0 picture
// as single-channel textures, draws one quad, and converts to RGB in a fragment shader that
// also applies three gamma values and a colour factor. Main thread only.
#include <filesystem>
#include <memory>

#include "platform/gl/GLContext.h"
#include "platform/gl/GLView.h"
#include "session/decoding/PictureData.h"

namespace tandor {

class YUVRGBGLView : public platform::GLView {
 public:
  // `screenScale`: the scale of the screen the view is shown on.
  YUVRGBGLView(platform::Rect frame, double screenScale, bool superSample);
  ~YUVRGBGLView() override;

  // A view whose frame is `bounds` fitted to the video's aspect (see fittedFrame).
  static std::shared_ptr<YUVRGBGLView> createViewWithBounds(platform::Rect bounds, int videoWidth, int videoHeight,
                                                            bool fit, bool superSample, double screenScale);
  // Re-applies the scale rule and moves the view to the fitted rectangle; the drawable keeps
  // its storage (the drawing is scaled to the new frame).
  void updateViewWithBounds(platform::Rect bounds, int videoWidth, int videoHeight, bool fit, bool superSample,
                            double screenScale);
  // Fit: the largest centred rectangle of the video's aspect inside the bounds (letterbox);
  // otherwise the smallest centred one that covers them. The bounds' origin is not used.
  static platform::Rect fittedFrame(platform::Rect bounds, int videoWidth, int videoHeight, bool fit);
  // The smallest of 2, 4, ..., 1024 that is at least n; 2048 above 1024.
  static int getMinPowerOf2(int n);
  static bool slowDevice() { return true; }

  // Draws one planar YUV picture of `width` x `height`; does nothing once the view has failed
  // or when the picture is larger than the textures.
  void renderPicture(const PictureData& picture, int width, int height);
  // What the view shows, at its size in pixels, rows top first; nothing once it has failed.
  platform::RGBAImage lastPictureRGBA() const override;
  // Writes what the view shows, at its size in pixels, as a JPEG file (written atomically).
  bool saveAsImage(const std::filesystem::path& path);
  // Frees every graphics object and the context.
  void destroy();
  // True once the graphics system could not be set up or a texture could not be created.
  bool fail() const { return bFail_; }

  float gammaRed() const { return gammaRed_; }
  void setGammaRed(float value) { gammaRed_ = value; }
  float gammaGreen() const { return gammaGreen_; }
  void setGammaGreen(float value) { gammaGreen_ = value; }
  float gammaBlue() const { return gammaBlue_; }
  void setGammaBlue(float value) { gammaBlue_ = value; }
  float color() const { return color_; }
  void setColor(float value) { color_ = value; }

 private:
  void applyScaleRule(double screenScale, bool superSample);
  bool setupContext();
  bool setupRenderBuffer();
  bool setupFrameBuffer();
  bool compileShaders();
  unsigned compileShader(const std::string& name, unsigned type);
  void setupVBOs();
  unsigned createTextureWithData(const void* data, int width, int height);
  unsigned createZeroTexture(int width, int height);
  bool makeCurrent() const;

  std::unique_ptr<platform::GLContext> context_;
  unsigned colorRenderBuffer_ = 0;
  unsigned framebuffer_ = 0;
  unsigned program_ = 0;
  int positionSlot_ = -1;
  int textureUniform_[3] = {-1, -1, -1};
  int ratioSlot_ = -1;
  int gammaSlot_ = -1;
  int colorSlot_ = -1;
  unsigned vertexBuffer_ = 0;
  unsigned indexBuffer_ = 0;
  unsigned textures_[3] = {0, 0, 0};
  int glWidth_ = 0;
  int glHeight_ = 0;
  int videoWidth_ = -1;
  int videoHeight_ = -1;
  bool superSample_ = false;
  bool bFail_ = false;
  float gammaRed_ = 1.0f;
  float gammaGreen_ = 1.0f;
  float gammaBlue_ = 1.0f;
  float color_ = 1.0f;
};

}  // namespace tandor
