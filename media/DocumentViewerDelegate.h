#pragma once
// What the player screen tells the file manager.
namespace platform {
class View;
}

namespace tandor {

class DocumentViewerDelegate {
 public:
  virtual ~DocumentViewerDelegate() = default;
  // The dismiss button: the file manager shows the list tab it showed last.
  virtual void viewerDismissed() = 0;
  // The add-to-playlist button (the view anchors the playlist chooser).
  virtual void addToPlaylist(platform::View& sender) = 0;
};

}  // namespace tandor
