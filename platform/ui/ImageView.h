#pragma once
// A view that shows an image.
#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

// How the image fills the view: stretched, fitted inside whole, or filling it (cut at the edges
// unless the view clips), the last two without distortion.
enum class ViewContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill };

class ImageView : public View {
 public:
  // Sized to the image when made with one, as the platform does.
  explicit ImageView(std::shared_ptr<Image> image = nullptr)
      : View(image ? Rect(Point{}, image->size()) : Rect()), image_(std::move(image)) {
    setUserInteractionEnabled(false);
  }
  explicit ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

  std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
  ViewContentMode contentMode() const { return contentMode_; }
  void setContentMode(ViewContentMode mode) { contentMode_ = mode; }

 private:
  std::shared_ptr<Image> image_;
  ViewContentMode contentMode_ = ViewContentMode::ScaleToFill;
};

}  // namespace platform
