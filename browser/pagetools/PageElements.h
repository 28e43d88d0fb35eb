#pragma once
// What the page script reports under a finger ("|IMG|address|A|address..."), and the rules of
// the page menu built from it: which answer names an element, the neighbourhood probed when
// nothing lies exactly under the finger, and the menu's buttons.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace tandor {

struct PageElements {
  std::optional<std::string> frame;  // the first frame's address: loaded instead of a menu
  std::optional<std::string> link, image, video, audio, flash;
};

// Walks the answer's parts: a tag takes the part after it as its address; a tag without a part
// after it (the answer's last part) has no address and is dropped.
PageElements parsePageElements(const std::string& answer);

// Whether the answer holds any of "|IMG|", "|A|", "|VIDEO|", "|AUDIO|", "|IFRAME|", "|FLASH|".
bool answerNamesElement(const std::string& answer);

// The 109 offsets probed around a point, in order: dy from -5 to 5, for each dx from -5 to 4,
// without (-5, -5).
const std::vector<platform::Point>& neighbourhoodOffsets();

// Menu buttons: title (before localising) and action identifier.
struct MenuEntry {
  std::string title;
  std::string action;
};
inline constexpr const char* kSaveBookmarkAction = "SaveBookmark";
inline constexpr const char* kOpenLinkAction = "OpenLink";
inline constexpr const char* kSavePicturePhotoAlbumAction = "SavePicturePhotoAlbum";
inline constexpr const char* kCancelAction = "Cancel";
inline constexpr const char* kSaveLinkAction = "SaveLink";
inline constexpr const char* kSavePictureAction = "SavePicture";
inline constexpr const char* kSaveContentAction = "SaveContent";
// "Save Page as Bookmark" first, "Open Link in new page" with a link, "Save to Photo Album" with
// an image, "Cancel" last.
std::vector<MenuEntry> contextMenuEntries(const std::string& answer);

}  // namespace tandor
