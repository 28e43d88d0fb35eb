#pragma once
// A display side for timing the engine's pictures: draws nothing, and notes when each picture
// comes with the engine's position then, which is the time of the picture shown before it (so
// picture i's time is the position noted when picture i + 1 came). `beforeShowing`, when set,
// runs as each picture comes, before it is noted: a view that takes its time.
#include <functional>
#include <memory>
#include <vector>

#include "media/engine/MovieDecoder2.h"
#include "platform/foundation/Clock.h"
#include "session/decoding/YUVRGBGLView.h"

namespace mediatest {

class TimingDisplay : public tandor::MoviePlayerDisplayProtocol {
 public:
  std::shared_ptr<tandor::YUVRGBGLView> getGLView() override {
    if (beforeShowing) beforeShowing();
    shown.push_back({platform::Clock::now(), engine->currentPlaybackTime()});
    return nullptr;
  }
  void playbackFinished(tandor::QMControlProtocol&) override { finished = true; }

  struct Shown {
    platform::TimePoint at;
    double previousPosition;
  };
  tandor::MovieDecoder2* engine = nullptr;
  std::function<void()> beforeShowing;
  std::vector<Shown> shown;
  bool finished = false;
};

}  // namespace mediatest
