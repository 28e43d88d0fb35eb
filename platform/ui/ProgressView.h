#pragma once
// A progress bar; the progress stays within 0..1.
#include <algorithm>

#include "platform/ui/View.h"

namespace platform {

class ProgressView : public View {
 public:
  using View::View;

  float progress() const { return progress_; }
  void setProgress(float progress) { changeShown(progress_, std::clamp(progress, 0.0f, 1.0f)); }

  // A track filled up to the progress.
  void draw(Canvas& canvas) const override;

 private:
  float progress_ = 0;
};

}  // namespace platform
