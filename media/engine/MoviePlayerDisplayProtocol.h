#pragma once
// The display side of a player (the player screen): every call comes on the main thread.
#include <memory>
#include <string>
#include <vector>

#include "media/engine/QMControlProtocol.h"

namespace tandor {

class YUVRGBGLView;

class MoviePlayerDisplayProtocol {
 public:
  virtual ~MoviePlayerDisplayProtocol() = default;
  // The view to draw pictures into, sized from the player's width and height; null for none.
  virtual std::shared_ptr<YUVRGBGLView> getGLView() { return nullptr; }
  // The lines to show now, one string per line; empty clears them.
  virtual void showSubtitle(const std::vector<std::string>& /*lines*/) {}
  virtual void movieStarted(QMControlProtocol& /*player*/) {}
  virtual void updateDuration(QMControlProtocol& /*player*/) {}
  virtual void playbackFinished(QMControlProtocol& /*player*/) {}
};

}  // namespace tandor
