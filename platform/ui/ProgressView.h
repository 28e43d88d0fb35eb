#pragma once
// A progress bar; the progress stays within 0..1.
#include <algorithm>

#include "platform/ui/View.h"

namespace platform {

class ProgressView : public View {
 public:
  using View::View;

  float progress() const { return progress_; }
  void setProgress(float progress) { progress_ = std::clamp(progress, 0.0f, 1.0f); }

 private:
  float progress_ = 0;
};

}  // namespace platform
