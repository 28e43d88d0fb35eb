#pragma once
// What the player screen reads from whichever player it holds: the media engine or the
// platform movie player's wrapper.
namespace tandor {

class QMControlProtocol {
 public:
  virtual ~QMControlProtocol() = default;
  virtual double duration() const = 0;
  virtual bool isPlaying() const = 0;
};

}  // namespace tandor
