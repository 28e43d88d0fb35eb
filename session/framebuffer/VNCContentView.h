#pragma once
// The framebuffer session's picture view: it holds the latest decoded picture and the image of
// the remote pointer. While the user scrolls or zooms, new pictures are held back (only the
// latest is kept) and shown once the gesture has settled.
#include <functional>
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenImageView.h"
#include "platform/ui/View.h"
#include "session/framebuffer/UpdateMovieImageProtocol.h"

namespace tandor {

class VNCContentView : public platform::View, public UpdateMovieImageProtocol {
 public:
  explicit VNCContentView(platform::Rect frame);

  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override;
  bool suspendUpdate() const { return suspendUpdate_; }
  void setSuspendUpdate(bool suspend) { suspendUpdate_ = suspend; }
  // Shows the picture held back during a gesture, if any.
  void showHeldPicture();
  // Called once, when the view first shows a picture.
  void setFirstPictureShown(std::function<void()> callback) { firstPictureShown_ = std::move(callback); }

  const std::shared_ptr<GeneratedImage>& videoImage() const { return videoImage_; }
  const std::shared_ptr<GeneratedImage>& tempImage() const { return tempImage_; }
  platform::ImageView& getMouseView() { return *mouseView_; }
  // The view that shows the picture, scaled to fill it; laid out with the content view.
  platform::ScreenImageView& videoImageView() { return *videoImageView_; }
  const platform::ScreenImageView& videoImageView() const { return *videoImageView_; }

  // Orientation code 0..4; 1, 2, 3 and 4 also set the display angle 180, 0, 90 and -90 degrees.
  int getOrientationState() const { return orientationState_; }
  void setOrientationState(int state);
  double getOrientationDeg() const { return orientationDeg_; }
  // The remote display's rectangle as last recorded (zero until then).
  platform::Rect getFrame() const { return remoteFrame_; }

 private:
  void show(std::shared_ptr<GeneratedImage> image);

  bool suspendUpdate_ = false;
  std::shared_ptr<GeneratedImage> videoImage_;
  std::shared_ptr<GeneratedImage> tempImage_;
  std::function<void()> firstPictureShown_;
  bool shownAny_ = false;
  std::shared_ptr<platform::ScreenImageView> videoImageView_;
  std::shared_ptr<platform::ImageView> mouseView_;
  int orientationState_ = 0;
  double orientationDeg_ = 0;
  platform::Rect remoteFrame_;
};

}  // namespace tandor
