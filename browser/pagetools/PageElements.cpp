/*
 * Splits the page script's bar-separated answer into addresses by tag, and builds the page menu
 * from the same text. The parser works on the split parts and accepts tags in capitals or small
 * letters. The menu and the element test search the raw string instead, so there a tag counts only
 * in capitals and with a bar on both sides.
 */
#include "browser/pagetools/PageElements.h"

#include "platform/foundation/Text.h"

namespace tandor {

PageElements parsePageElements(const std::string& answer) {
  PageElements found;
  auto parts = platform::text::split(answer, "|");
  // Stopping one short of the end means parts[i + 1] exists for every tag read here.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::optional<std::string>* slot = nullptr;
    const std::string& part = parts[i];
    // A frame ends the walk: addresses found before it stay, and later parts are not read.
    if (part == "IFRAME" || part == "iframe") {
      found.frame = parts[i + 1];
      return found;
    }
    if (part == "A" || part == "a")
      slot = &found.link;
    else if (part == "IMG" || part == "img")
      slot = &found.image;
    else if (part == "VIDEO" || part == "video")
      slot = &found.video;
    else if (part == "AUDIO" || part == "audio")
      slot = &found.audio;
    else if (part == "FLASH" || part == "flash")
      slot = &found.flash;
    // Taking the address also moves i past it, so an address that reads "A" is not mistaken for a
    // tag. A repeated tag overwrites: "|A|x|A|y" leaves link at "y".
    if (!slot) continue;
    *slot = parts[++i];
  }
  return found;
}

bool answerNamesElement(const std::string& answer) {
  for (const char* token : {"|IMG|", "|A|", "|VIDEO|", "|AUDIO|", "|IFRAME|", "|FLASH|"}) {
    if (answer.find(token) != std::string::npos) return true;
  }
  return false;
}

const std::vector<platform::Point>& neighbourhoodOffsets() {
  static const std::vector<platform::Point> offsets = [] {
    std::vector<platform::Point> out;
    for (int dy = -5; dy <= 5; ++dy) {
      for (int dx = -5; dx <= 4; ++dx) {
        // Eleven rows of ten make 110; without this corner 109 remain.
        if (dx == -5 && dy == -5) continue;
        out.push_back({static_cast<double>(dx), static_cast<double>(dy)});
      }
    }
    return out;
  }();
  return offsets;
}

std::vector<MenuEntry> contextMenuEntries(const std::string& answer) {
  std::vector<MenuEntry> entries{{"Save Page as Bookmark", kSaveBookmarkAction}};
  if (answer.find("|A|") != std::string::npos) entries.push_back({"Open Link in new page", kOpenLinkAction});
  if (answer.find("|IMG|") != std::string::npos)
    entries.push_back({"Save to Photo Album", kSavePicturePhotoAlbumAction});
  // The downloads: the link, the picture and the page itself go to the file manager.
  if (answer.find("|A|") != std::string::npos) entries.push_back({"Save Link", kSaveLinkAction});
  if (answer.find("|IMG|") != std::string::npos) entries.push_back({"Save Picture", kSavePictureAction});
  entries.push_back({"Save Page", kSaveContentAction});
  entries.push_back({"Cancel", kCancelAction});
  return entries;
}

}  // namespace tandor
