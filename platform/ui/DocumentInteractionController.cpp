/*
 * Presenting a menu appends its file, rectangle and view to one process-wide list, which grows
 * until it is cleared.
 */
#include "platform/ui/DocumentInteractionController.h"

namespace platform {
namespace {

std::vector<DocumentInteractionController::Presentation>& record() {
  static std::vector<DocumentInteractionController::Presentation> menus;
  return menus;
}

}  // namespace

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(
    std::filesystem::path fileURL) {
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<DocumentInteractionController>(new DocumentInteractionController(std::move(fileURL)));
}

bool DocumentInteractionController::presentOpenInMenuFromRectInViewAnimated(Rect rect, View* view, bool) {
  record().push_back({url_, rect, view});
  return true;
}

const std::vector<DocumentInteractionController::Presentation>& DocumentInteractionController::presentedMenus() {
  // A reference to the live list: later presentations appear in it, and clearing empties it.
  return record();
}

void DocumentInteractionController::clearPresentedMenus() { record().clear(); }

}  // namespace platform
