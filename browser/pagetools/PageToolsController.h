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

// What the page tools ask of the browser screen.
class PageToolsHost {
 public:
  virtual ~PageToolsHost() = default;
  // Closes the modal screen shown over the browser, if any.
  virtual void dismissPresentedScreen() = 0;
  virtual void dismissBrowserSettings() = 0;
  // The step of the settings' font size.
  virtual int settingsFontSize() const = 0;
  // The print menu points from the page-settings button over the screen's view.
  virtual platform::View* screenView() = 0;
  virtual platform::Rect pageSettingsButtonFrame() const = 0;
  virtual void addNewWebPage() = 0;
  virtual void redrawCurrentView(const std::string& name) = 0;
  virtual LaunchPages launchPages() const = 0;
};

class PageToolsController {
 public:
  // `tabs` and `host` outlive the tools.
  PageToolsController(TabsModel& tabs, PageToolsHost& host);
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
  PageToolsHost& host_;
  std::shared_ptr<FacebookAppController> facebookAppController_;
};

}  // namespace tandor
