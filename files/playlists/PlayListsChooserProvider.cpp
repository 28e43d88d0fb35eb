#include "files/playlists/PlayListsChooserProvider.h"

#include "files/playlists/PlayListsProvider.h"
#include "platform/ui/Device.h"

namespace tandor {

std::shared_ptr<PlayListsChooserProvider> PlayListsChooserProvider::create() {
  std::shared_ptr<PlayListsChooserProvider> provider(
      new PlayListsChooserProvider(PlayListsProvider::playlistsFolder()));
  provider->refresh();
  return provider;
}

// The phone's chooser is a modal screen that needs its own way out; the tablet's popover closes
// by a tap outside it.
bool PlayListsChooserProvider::canCancel() { return !platform::Device::isPad(); }

}  // namespace tandor
