#pragma once
// Hosts the framebuffer engine's session of one tab: a session view in the tab's frame, whose
// start and end are written to standard error. The video decoder's pictures come to it and go
// on to the session view. On request it writes the last picture as a JPEG file
// when the session ends.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/SessionHost.h"
#include "session/framebuffer/VNCView.h"

namespace tandor {

class UIFlashViewBrowser;

class FramebufferSessionHost : public SessionHost,
                                   public VNCViewDelegate,
                                   public UpdateMovieImageProtocol {
 public:
  FramebufferSessionHost(std::shared_ptr<SessionTab> tab, platform::Rect frame, std::optional<std::filesystem::path> snapshot);
  ~FramebufferSessionHost() override;

  void start() override;
  bool finish() override;
  std::shared_ptr<platform::View> view() const override;
  void enterBackground() override;

  void sessionStarted(VNCView& view) override;
  void sessionEnded(VNCView& view) override;
  std::weak_ptr<UpdateMovieImageProtocol> movieImageReceiver() override { return imageRelay_; }
  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override;

 private:
  std::shared_ptr<SessionTab> tab_;
  std::optional<std::filesystem::path> snapshot_;
  std::shared_ptr<UIFlashViewBrowser> view_;
  // The pictures' way to this host, held only as long as the host lives.
  std::shared_ptr<UpdateMovieImageProtocol> imageRelay_;
  bool ended_ = false;
  bool snapshotSaved_ = false;

  void saveSnapshot();
};

}  // namespace tandor
