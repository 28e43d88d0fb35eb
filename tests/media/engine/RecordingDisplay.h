#pragma once
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/engine/MovieDecoder2.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/media/engine/MediaFiles.h"

namespace mediatest {

// The display side: hands out one real view, and records the colour it showed before each
// new picture, the subtitle lines with the position at which they came, and the calls.
class RecordingDisplay : public tandor::MoviePlayerDisplayProtocol {
 public:
  std::shared_ptr<tandor::YUVRGBGLView> getGLView() override {
    ++viewRequests;
    if (!drawing) return nullptr;
    if (!view) {
      view = std::make_shared<tandor::YUVRGBGLView>(platform::Rect{0, 0, 64, 48}, 1, false,
                                                    tandor::YUVRGBGLView::Drawing::OnCallingThread);
    } else {
      recordShownColour();
    }
    return view;
  }
  void showSubtitle(const std::vector<std::string>& lines) override {
    subtitles.push_back({engine ? engine->currentPlaybackTime() : 0, lines});
  }
  void movieStarted(tandor::QMControlProtocol&) override { ++started; }
  void updateDuration(tandor::QMControlProtocol& player) override { duration = player.duration(); }
  void playbackFinished(tandor::QMControlProtocol&) override {
    if (view) recordShownColour();
    ++finished;
  }

  void recordShownColour() {
    auto image = view->lastPictureRGBA();
    if (image.pixels.empty()) return;
    const std::uint8_t* p = image.pixels.data() + ((image.height / 2) * image.width + image.width / 2) * 4;
    int nearest = -1, best = 1 << 30;
    for (std::size_t i = 0; i < kColours.size(); ++i) {
      const Rgb c = kColours[i];
      int d = std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b);
      if (d < best) best = d, nearest = static_cast<int>(i);
    }
    if (best > 60) return;
    if (colours.empty() || colours.back() != nearest) colours.push_back(nearest);
  }

  struct Shown {
    double at;
    std::vector<std::string> lines;
  };
  tandor::MovieDecoder2* engine = nullptr;
  // Without drawing (which is slow on a loaded machine) the display keeps its timing closely.
  bool drawing = true;
  std::shared_ptr<tandor::YUVRGBGLView> view;
  int viewRequests = 0;
  std::vector<int> colours;
  std::vector<Shown> subtitles;
  int started = 0;
  int finished = 0;
  double duration = -1;
};

}  // namespace mediatest
