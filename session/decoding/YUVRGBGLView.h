#pragma once
// The view that shows decoded video: it uploads the three planes of a planar YUV 4:2:0 picture
// as single-channel textures sized to the picture, draws one quad, and converts to RGB in a
// fragment shader that also applies three gamma values and a colour factor.
//
// The view's GL work (setup, upload, draw, read-back, teardown) runs on a render thread of its
// own with its own context: creating the view and renderPicture hand the work over and return,
// and the view keeps the picture until it has been drawn. Its owner calls it on one thread (the main thread); reading
// the pixels back waits for the pictures handed over before.
//
// The screen's drawing never waits: it shows the pixels last read back. Asking for them makes the
// render thread read back the next picture it draws (or the latest, if it has none to draw) and
// then mark the view for redrawing, so a view the screen keeps drawing is read back once per
// picture and a view nobody draws is never read back.
//
// Each picture is drawn once, for the screen: at the screen's size (half the render buffer's
// for a supersampled view on a screen of scale 1), upside down, into a frame buffer of its own,
// so that reading it back gives the rows top first in the screen's layout, ready to copy. The
// render buffer is drawn from the same textures only when its pixels are asked for
// (lastPictureRGBA, saveAsImage, destroyKeepingLastPicture).
//
// Where the context renders in software, drawing a picture costs the processor more than
// converting it outright, and supersampling buys nothing: there the render thread converts each
// picture on the processor, at the screen's size, straight into the picture it hands the screen
// (ScreenPictureConverter), and the view's pixels at its full size are that picture stretched,
// made only when asked for. The context is still set up (but no program is built: none is used),
// so the view fails without one, and refuses pictures larger than textures, as it would on any
// graphics system.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gl/GLContext.h"
#include "platform/gl/GLRenderThread.h"
#include "platform/gl/GLView.h"
#include "platform/media/ScreenPictureConverter.h"
#include "session/decoding/PictureConversion.h"
#include "session/decoding/PictureData.h"

namespace tandor {

class YUVRGBGLView : public platform::GLView {
 public:
  // Where the GL work runs: on the view's render thread, or on the thread that calls the view
  // (which then waits for every drawing).
  enum class Drawing { OnRenderThread, OnCallingThread };

  // `screenScale`: the scale of the screen the view is shown on.
  YUVRGBGLView(platform::Rect frame, double screenScale, bool superSample, Drawing drawing = Drawing::OnRenderThread);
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
  static bool slowDevice() { return true; }

  // Draws the top-left `width` x `height` of one planar YUV picture with the gamma values and
  // colour factor set now. The view holds `picture` until it is drawn (a pooled picture goes back
  // to its pool when released). Nothing is drawn once the view has failed or when the picture is
  // larger than the graphics system's textures.
  void renderPicture(std::shared_ptr<const PictureData> picture, int width, int height);
  // The same for a picture whose three planes (`linesizes` bytes per row) lie elsewhere, a
  // decoder's frame say: they are read where they lie, and the view holds `owner` until the
  // picture is drawn.
  // With `next`, the picture to show after it is handed over in the same call to be converted
  // ahead (preparePlanes), and the render thread wakes once for both.
  struct PlanesAhead {
    std::shared_ptr<const void> owner;
    const std::uint8_t* const* planes = nullptr;
    const int* linesizes = nullptr;
    int width = 0;
    int height = 0;
  };
  void renderPlanes(std::shared_ptr<const void> owner, const std::uint8_t* const planes[3], const int linesizes[3],
                    int width, int height, const PlanesAhead* next = nullptr);
  // The picture to be handed over next (renderPlanes with the same `owner`): where the view
  // converts on the processor, its render thread converts it now, so that handing it over shows
  // it at once on the calling thread, with no turn of the render thread and of the main thread
  // between. Handed over with other adjustments than those set now, or before it was converted,
  // or where the view draws with its graphics, it is drawn as any other. The view holds `owner`
  // until it is handed over or another picture is prepared.
  void preparePlanes(std::shared_ptr<const void> owner, const std::uint8_t* const planes[3], const int linesizes[3],
                     int width, int height);
  // Called on the main thread, once, after the view has drawn its first picture (never when it
  // draws none). Set it before handing pictures over.
  void setFirstPictureDrawn(std::function<void()> callback) { firstPictureDrawn_ = std::move(callback); }
  // What the view shows, at its size in pixels, rows top first; nothing once it has failed.
  platform::RGBAImage lastPictureRGBA() const override;
  std::shared_ptr<const platform::ScreenImage> shownPicture() const override;
  std::shared_ptr<const platform::ScreenImage> currentShownPicture() const override;
  void updateShownPicture() override;
  // Waits until every picture handed over before has been drawn, without reading anything back.
  void waitUntilDrawn() const;
  // Writes what the view shows, at its size in pixels, as a JPEG file (written atomically).
  bool saveAsImage(const std::filesystem::path& path);
  // Drops the pictures not yet drawn and frees every graphics object, the context and the
  // render thread. A view held by a shared_ptr leaves that to its render thread once the picture
  // being drawn is done, and is kept until then (see FinishingDecoders); the caller does not
  // wait for it. Otherwise (from the destructor) it waits.
  void destroy() { stop(nullptr); }
  // What the view showed at the end, at its size in pixels: made when called (nothing once the
  // view had failed or stopped).
  using LastPicture = std::function<platform::RGBAImage()>;
  // destroy, keeping the last picture drawn before the graphics go. Waits for the picture being
  // drawn; where the view converts on the processor, the pixels at the view's size are made
  // only when asked for (most sessions end without anyone asking).
  LastPicture destroyKeepingLastPicture();
  // True once the graphics system could not be set up or a texture could not be created (on a
  // render thread, known once its set-up has run: see waitUntilDrawn).
  bool fail() const { return bFail_.load(); }

  float gammaRed() const { return gammaRed_; }
  void setGammaRed(float value) { gammaRed_ = value; }
  float gammaGreen() const { return gammaGreen_; }
  void setGammaGreen(float value) { gammaGreen_ = value; }
  float gammaBlue() const { return gammaBlue_; }
  void setGammaBlue(float value) { gammaBlue_ = value; }
  float color() const { return color_; }
  void setColor(float value) { color_ = value; }

 private:
  // The planes of one picture handed over, and the size of it that is drawn.
  struct Planes {
    std::array<const std::uint8_t*, 3> data{};
    std::array<int, 3> linesize{};
    int width = 0;
    int height = 0;
  };
  // A picture converted ahead (see preparePlanes) and what it was converted from.
  struct Prepared {
    std::shared_ptr<const void> owner;
    Planes picture;
    platform::PictureAdjustments adjustments;
    std::shared_ptr<platform::ScreenImage> image;
  };
  // The fragment program built for one case: plain conversion, or with gamma and colour factor.
  struct Program {
    unsigned id = 0;
    int ratio = -1;
    int yScale = -1;
    int gamma = -1;
    int color = -1;
  };

  // Runs `work` where the GL work runs and waits for it; false when it could not run.
  bool runGL(const platform::GLRenderThread::Task& work) const;
  // Queues `work` (nothing: none) for the render thread, after the account of a picture shown
  // by the owner's thread still waiting (see shownAccount_). The owner's thread.
  void postWork(platform::GLRenderThread::Task work) const;
  bool setup();
  void applyScaleRule(double screenScale, bool superSample);
  bool setupContext();
  bool setupRenderBuffer();
  bool setupFrameBuffer();
  bool compileShaders();
  bool buildProgram(Program& program, bool adjusted);
  unsigned compileShader(const std::string& name, unsigned type, bool adjusted);
  void setupVBOs();
  // The luma texture's size for `picture` shown `height` rows high; false when the graphics
  // system's textures are smaller.
  bool textureSize(const Planes& picture, int height, int& width, int& textureHeight) const;
  bool fitTextures(const Planes& picture, int height);
  unsigned createTexture(int width, int height);
  void deleteTextures();
  bool setupScreenTarget();
  void drawPicture(const Planes& picture, const platform::PictureAdjustments& adjustments);
  // Uploads the picture's planes and draws them for the screen.
  void drawWithProgram(const Planes& picture);
  // Converts the picture on the processor into the storage of the next picture for the screen
  // (see converted_); false when it could not.
  bool convertForScreen(const Planes& picture);
  // Draws the picture the textures hold, as last drawn, into `framebuffer` of that size,
  // upright or upside down.
  void drawTextures(unsigned framebuffer, int width, int height, bool upsideDown) const;
  // The render buffer's pixels, drawn first when only the screen's target holds the last picture.
  platform::RGBAImage readBack() const;
  // Where the GL work runs: the last picture converted on the processor (none before the first).
  std::shared_ptr<const platform::ScreenImage> latestConverted() const;
  // Where the GL work runs: the last picture drawn, kept for destroyKeepingLastPicture.
  LastPicture keepLastPicture() const;
  // What the screen shows: the screen's target, read into `image`.
  void readBackForScreen(platform::ScreenImage& image) const;
  // Where the GL work runs: reads the latest picture back for the screen unless it already
  // shows it, and marks the view for redrawing.
  void publishShownPicture() const;
  // Makes `image`, picture `number`, the one the screen shows (any thread), unless a later
  // picture is shown already.
  void showImage(std::shared_ptr<platform::ScreenImage> image, std::uint64_t number) const;
  // Storage for the next picture for the screen: a pooled one nobody holds any longer, so that
  // pictures cost no allocation, or a new one.
  std::shared_ptr<platform::ScreenImage> freeImage() const;
  // Where the GL work runs: converts `picture` ahead into prepared_.
  void prepare(std::shared_ptr<const void> owner, const Planes& picture,
               const platform::PictureAdjustments& adjustments);
  // The owner's thread: shows the prepared picture when it is `picture` with `adjustments`;
  // false when it is not. `nextFollows`: work for the render thread is queued right after, in
  // the same call, and takes the render thread's account along.
  bool showPrepared(const std::shared_ptr<const void>& owner, const Planes& picture,
                    const platform::PictureAdjustments& adjustments, bool nextFollows);
  // Lets the picture converted ahead go (its owner gets it back).
  void dropPrepared();
  // Stops the GL work; with `lastPicture`, keeps the last picture drawn in it first.
  void stop(LastPicture* lastPicture);
  // Where the GL work runs, once a picture has been drawn: has the main thread call
  // firstPictureDrawn_ the first time.
  void tellFirstPictureDrawn();
  void freeGraphics();

  std::unique_ptr<platform::GLRenderThread> renderThread_;
  // Used where the GL work runs only.
  std::unique_ptr<platform::GLContext> context_;
  unsigned colorRenderBuffer_ = 0;
  unsigned framebuffer_ = 0;
  Program plain_;
  Program adjusted_;
  unsigned vertexBuffer_ = 0;
  unsigned textures_[3] = {0, 0, 0};
  int glWidth_ = 0;  // the luma texture's size; the chroma textures are half as wide and high
  int glHeight_ = 0;
  int maxTextureSize_ = 0;
  int renderWidth_ = 0;  // the render buffer's size in pixels, fixed at creation
  int renderHeight_ = 0;
  // The screen's target.
  unsigned screenRenderBuffer_ = 0;
  unsigned screenFramebuffer_ = 0;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  // The last picture drawn (its shown size and adjustments; the textures hold its planes), and
  // whether the render buffer still has to be drawn with it.
  int drawnWidth_ = 0;
  int drawnHeight_ = 0;
  platform::PictureAdjustments drawnAdjustments_;
  mutable bool renderBufferBehind_ = false;

  // The way forced when the view was made, and whether the set-up chose converting on the
  // processor instead of drawing (see the top).
  const pictureconversion::Way conversionWay_;
  bool convertsOnProcessor_ = false;
  // The opposite choice, for the owner's thread once the set-up has run (false before).
  std::atomic<bool> drawsWithGraphics_{false};
  platform::ScreenPictureConverter converter_;
  // Converting on the processor: the last picture converted, until it is handed to the screen
  // (then shown_ holds it). Where the GL work runs only.
  mutable std::shared_ptr<platform::ScreenImage> converted_;

  // The screen's copy of the pixels (see shownPicture). Pictures are numbered as handed over.
  mutable std::mutex shownMutex_;
  mutable std::shared_ptr<const platform::ScreenImage> shown_;  // guarded by shownMutex_
  // The storage of the pictures for the screen, filled again once nobody else holds them (the
  // screen may hold a picture past the next one's hand-over). Guarded. Enough for all those held
  // at once while pictures flow (the screen's copy, the picture the screen shows as it is, the
  // last converted, the one converted ahead, the one being converted, one or two the screen
  // still reads): a picture beyond the pool is a new allocation, whose pages the system clears
  // and maps at every picture.
  static constexpr std::size_t kPooledImages = 8;
  mutable std::vector<std::shared_ptr<platform::ScreenImage>> images_;
  // The picture converted ahead, once converted. Guarded.
  Prepared prepared_;
  mutable std::uint64_t shownNumber_ = 0;         // guarded: the picture shown_ holds
  mutable std::atomic<bool> shownWanted_{false};  // read back the next picture drawn
  mutable std::atomic<bool> readBackQueued_{false};
  std::uint64_t handedOver_ = 0;  // the owner's thread
  // The render thread's account of the last picture the owner's thread showed (see
  // showPrepared), not queued yet: it goes with the next work queued (the next picture to
  // convert ahead, handed over in the same call), or at the end of the main run loop's turn
  // when none was handed over with it, so that the render thread wakes once for both. The
  // owner's thread.
  mutable platform::GLRenderThread::Task shownAccount_;
  std::uint64_t drawnNumber_ = 0;            // where the GL work runs
  bool firstDrawnTold_ = false;              // where the GL work runs
  std::function<void()> firstPictureDrawn_;  // the main thread's

  std::atomic<bool> bFail_{false};
  bool destroyed_ = false;
  bool superSample_ = false;
  float gammaRed_ = 1.0f;
  float gammaGreen_ = 1.0f;
  float gammaBlue_ = 1.0f;
  float color_ = 1.0f;
};

}  // namespace tandor
