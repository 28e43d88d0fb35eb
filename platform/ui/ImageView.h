#pragma once
// A view that shows an image, placed by its content mode.
#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

class ImageView : public View {
 public:
  // Sized to the image when made with one, as the platform does.
  explicit ImageView(std::shared_ptr<Image> image = nullptr)
      : View(image ? Rect(Point{}, image->size()) : Rect()), image_(std::move(image)) {
    setUserInteractionEnabled(false);
  }
  explicit ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

  std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image) { changeShown(image_, image); }

  void draw(Canvas& canvas) const override;

 private:
  std::shared_ptr<Image> image_;
};

}  // namespace platform
