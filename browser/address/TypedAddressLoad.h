#pragma once
// The last address made of text the person typed, while it loads. Only a load of it that fails
// is searched for, with the text as typed, so that no other address (a link's, a page's own)
// ever goes to the search; and a typed address that the engine takes as a download brings no
// page, so its tab goes back to naming the page it still shows.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/tabs/TabsModel.h"
#include "platform/ui/View.h"

namespace tandor {

class TypedAddressLoad {
 public:
  // `tab` starts loading `address`, made of `typed`; told while the tab still names the page it
  // shows, whose history is kept for a download.
  void started(const BrowserObject& tab, const std::string& address, const std::string& typed);
  // `view` finished a page: the typed address was reached or left for another page.
  void pageFinished(const platform::View& view);
  // The typed text whose address `view` failed to load at `failingURL`; answered once.
  std::optional<std::string> takeFailedText(const platform::View& view, const std::string& failingURL);
  // The typed address that `view` took as a download: the tab of `tabs` showing it in `view` gets
  // back the history it had before the typing. Answers that tab, or nullptr.
  std::shared_ptr<BrowserObject> restoreAfterDownload(const TabsModel& tabs, const platform::View& view,
                                                      const std::string& address);

 private:
  // Whether the load of `view` at `address` is the typed one.
  bool isTheTypedLoad(const platform::View& view, const std::string& address) const;

  struct Load {
    std::weak_ptr<platform::View> view;
    std::string address;
    std::string typed;
    std::vector<std::string> urls, titles;
    int position = -1;
  };
  std::optional<Load> load_;
};

}  // namespace tandor
