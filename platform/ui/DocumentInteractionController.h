#pragma once
// The "open in" menu for one file: it offers the file to other applications. Here no other
// application exists, so presenting the menu records the file and where the menu was shown;
// tests read the record.
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

class DocumentInteractionController {
 public:
  static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(std::filesystem::path fileURL);

  const std::filesystem::path& URL() const { return url_; }
  // Shows the menu anchored at `rect` in `view`; answers whether a menu was shown (YES: the
  // menu is recorded).
  bool presentOpenInMenuFromRectInViewAnimated(Rect rect, View* view, bool animated);

  struct Presentation {
    std::filesystem::path file;
    Rect rect;
    View* view;
  };
  // The menus shown since the last clear, oldest first.
  static const std::vector<Presentation>& presentedMenus();
  static void clearPresentedMenus();

 private:
  explicit DocumentInteractionController(std::filesystem::path url) : url_(std::move(url)) {}

  std::filesystem::path url_;
};

}  // namespace platform
