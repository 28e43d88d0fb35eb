#pragma once
// The movie player's view: the last picture shown, in the screen's own layout and converted at
// the size it takes in the view (fit or fill keeping its aspect, or stretched), so that drawing
// it is a plain copy; and the movie's subtitle lines over the foot of the view. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ContentMode.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/View.h"

namespace platform {

class MoviePlayerView : public View {
 public:
  using View::View;

  const ScreenImage& picture() const { return picture_; }
  // Shows `picture`; answers the one shown before, for its owner to reuse or free.
  ScreenImage showPicture(ScreenImage picture) {
    std::swap(picture_, picture);
    setNeedsDisplay();
    return picture;
  }
  // Shows the lines over the foot of the view; none takes the subtitle away.
  void showSubtitle(const std::vector<std::string>& lines);
  // The lines shown, apart by "\n"; empty when none are.
  std::string subtitle() const { return subtitleLabel_ && !subtitleLabel_->isHidden() ? subtitleLabel_->text() : ""; }
  void draw(Canvas& canvas) const override;
  void layoutSubviews() override;

 private:
  ScreenImage picture_;
  std::shared_ptr<Label> subtitleLabel_;  // made with the first subtitle, for the view's width then
  std::vector<std::string> subtitleLines_;
};

}  // namespace platform
