#pragma once
// The page tools that the settings screen asks for: the font-size step, printing, the location
// page, the what's-new or house-ad page in a new tab, and sharing the page to the social
// network. A tab that streams a session has no page for them: it answers with an alert instead.
#include <memory>
#include <optional>
#include <string>

#include "browser/sharing/FacebookAppController.h"
#include "browser/tabs/TabsModel.h"
#include "platform/ui/Geometry.h"

namespace platform {
class View;
}

namespace tandor {

// The pages a launch may open: the what's-new page, the house ad's link (empty without one), and
// the application store's web domain, whose links go to the system instead.
struct LaunchPages {
  std::string whatsNewURL;
  std::string houseAdLink;
  std::string appStoreDomain;
};

// The view work that the page tools leave to the screen's views, and what those views know.
class PageToolsView {
 public:
  virtual ~PageToolsView() = default;
  // Closes the modal screen shown over the browser, if any.
  virtual void dismissPresentedScreen() = 0;
  virtual void dismissBrowserSettings() = 0;
  // The step of the font size chosen on the settings screen.
  virtual int settingsFontSize() const = 0;
  // The print menu points from the page-settings button over the screen's view.
  virtual platform::View* screenView() = 0;
  virtual platform::Rect pageSettingsButtonFrame() const = 0;
  // A new tab on the home page, made active and shown.
  virtual void addNewWebPage() = 0;
  // Lays the pages out again after the active tab changed its address.
  virtual void redrawCurrentView() = 0;
  // The what's-new page of the resources and the banner strip's house ad.
  virtual LaunchPages launchPages() const = 0;
};

class PageToolsController {
 public:
  // `tabs` and `view` outlive the tools.
  PageToolsController(TabsModel& tabs, PageToolsView& view);
  PageToolsController(const PageToolsController&) = delete;
  PageToolsController& operator=(const PageToolsController&) = delete;

  // `step` unset: the settings' font size.
  void fontSizeChanged(std::optional<int> step);
  void printWebPage();
  // Loads the web service's location page in the active tab.
  void selectLocation();
  // `houseAd`: the house ad's link instead of the what's-new page.
  void launchWebPage(bool houseAd);
  void publishURLFacebook();
  // Made on first use, with its view loaded.
  const std::shared_ptr<FacebookAppController>& facebookAppController();

 private:
  TabsModel& tabs_;
  PageToolsView& view_;
  std::shared_ptr<FacebookAppController> facebookAppController_;
};

}  // namespace tandor
