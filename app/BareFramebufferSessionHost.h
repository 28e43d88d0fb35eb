#pragma once
// Hosts one framebuffer-engine session without the browser screen: a browser-tab session view
// filling the key window of the main screen, for one web address, whose start and end are written to
// standard error. It stands where the browser screen will: the video decoder's pictures come
// to it and go on to the session view. On request it writes the last picture as a JPEG file
// when the session ends.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/SessionHost.h"
#include "platform/ui/Window.h"
#include "session/framebuffer/VNCView.h"

namespace tandor {

class UIFlashViewBrowser;

class BareFramebufferSessionHost : public SessionHost,
                                   public VNCViewDelegate,
                                   public UpdateMovieImageProtocol {
 public:
  BareFramebufferSessionHost(std::string address, std::optional<std::filesystem::path> snapshot);
  ~BareFramebufferSessionHost() override;

  void start() override;
  bool finish() override;

  void sessionStarted(VNCView& view) override;
  void sessionEnded(VNCView& view) override;
  std::weak_ptr<UpdateMovieImageProtocol> movieImageReceiver() override { return imageRelay_; }
  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override;

 private:
  std::string address_;
  std::optional<std::filesystem::path> snapshot_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<UIFlashViewBrowser> view_;
  // The pictures' way to this host, held only as long as the host lives.
  std::shared_ptr<UpdateMovieImageProtocol> imageRelay_;
  bool ended_ = false;
  bool snapshotSaved_ = false;

  void saveSnapshot();
};

}  // namespace tandor
