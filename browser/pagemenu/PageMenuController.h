#pragma once
// The page menu: it watches every touch that the browser screen intercepts before the window
// dispatches it; a single finger held 1.2 s on a local page asks the page script what lies under
// it and offers to save the page as a bookmark, open the link in a new tab or save the picture
// to the photo album. A touch on another visible tab (the Split mode) gives that tab the focus.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/model/BrowserModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/EventInterceptWindow.h"

namespace tandor {

// Where the page lies between the bars, for a held point: a point above `top` or below `bottom`
// falls on a bar, and `offset` is taken off its y to give the page's.
struct PageArea {
  double top = 0;
  std::optional<double> bottom;
  double offset = 0;
};

// The view work that the menu leaves to the screen's views, and the screens its choices open.
class PageMenuView {
 public:
  virtual ~PageMenuView() = default;
  // The screen's view: touches are measured in it and the focus marker shows over it.
  virtual platform::View* screenView() = 0;
  // While a list popover shows, a hold opens no menu.
  virtual bool popoverShowing() const = 0;
  // None in the full-screen mode: the page fills the screen.
  virtual std::optional<PageArea> pageArea() const = 0;
  // Closes the bookmark list if it shows.
  virtual void dismissBookmarkList() = 0;
  // The screen that saves the page as a bookmark.
  virtual void addNewWebPageButtonPressed() = 0;
  // A new tab on the home page, made active and shown.
  virtual void addNewWebPage() = 0;
};

class PageMenuController : public platform::ActionSheetDelegate {
 public:
  // `model` and `view` outlive the menu.
  PageMenuController(BrowserModel& model, PageMenuView& view);
  ~PageMenuController() override;
  PageMenuController(const PageMenuController&) = delete;
  PageMenuController& operator=(const PageMenuController&) = delete;

  // Makes `screen` the event-intercept delegate of the key window (once the run loop turns, when
  // no window is key yet) and listens for the held point; the window lets go of it when the
  // menu goes.
  void attach(platform::EventInterceptDelegate& screen);

  void interceptEvent(const platform::Event& event);
  void tapAndHoldAction();
  void contextualMenuAction(const platform::Dictionary& where);
  void openContextualMenuAtOriginal(platform::Point point, platform::Point original);
  void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex) override;
  // Fetches the picture of `contextualImg` (http and https only, in the background with a
  // time-out) or decodes an inline one, and saves it to the photo album.
  void saveLinkToPhotoAlbum();
  platform::Size windowSize();
  platform::Point scrollOffset();

  platform::Point tapLocation() const { return tapLocation_; }
  const platform::TimerHandle& contextualMenuTimer() const { return contextualMenuTimer_; }
  const std::vector<std::string>& contextualAction() const { return contextualAction_; }
  const std::string& contextualImg() const { return contextualImg_; }
  const std::string& contextualLink() const { return contextualLink_; }
  const std::string& contextualVideo() const { return contextualVideo_; }
  const std::string& contextualAudio() const { return contextualAudio_; }
  const std::string& contextualFlash() const { return contextualFlash_; }
  bool pictureFetchPending() const { return pictureFetch_ != nullptr; }

 private:
  void flashFocusMarker(const BrowserObject& tab);
  // Gives the touched visible tab the focus when it is not the active one.
  void focusTouchedTab(platform::View& touched);

  BrowserModel& model_;
  TabsModel& tabs_;
  PageMenuView& view_;
  platform::EventInterceptDelegate* screen_ = nullptr;
  platform::TimerHandle attachTimer_;
  platform::ObserverToken holdObserver_;
  platform::Point tapLocation_;
  platform::TimerHandle contextualMenuTimer_;
  std::vector<std::string> contextualAction_;
  std::string contextualImg_, contextualLink_, contextualVideo_, contextualAudio_, contextualFlash_;
  std::shared_ptr<platform::HttpTask> pictureFetch_;
};

}  // namespace tandor
