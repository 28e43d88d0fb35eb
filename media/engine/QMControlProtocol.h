#pragma once
// What the player screen asks of whichever player it holds, the media engine or the platform
// movie player's wrapper: the playback operations and what it reads back.
namespace tandor {

class QMControlProtocol {
 public:
  virtual ~QMControlProtocol() = default;
  virtual double duration() const = 0;
  virtual bool isPlaying() const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual double currentPlaybackTime() const = 0;
  virtual void setCurrentPlaybackTime(double seconds) = 0;
};

}  // namespace tandor
