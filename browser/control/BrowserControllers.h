#pragma once
// The browser's collaborators, beside its model and apart from any screen: the address bar, the
// page menu, find in page, the page tools, the session hand-over and the session's keys, and the
// bar commands. The application makes them with the model; the browser screen, as it is made,
// hands them its views, which each collaborator reaches only through its own narrow interface,
// and keeps references to them; as it goes, it takes its views back, and the collaborators that
// act on them go too. The program's session listener reports to the hand-over here, without the
// screen.
#include <memory>

#include "browser/address/AddressBarController.h"
#include "browser/commands/BrowserCommandController.h"
#include "browser/model/BrowserModel.h"
#include "browser/pagemenu/PageMenuController.h"
#include "browser/pagetools/FindInPageController.h"
#include "browser/pagetools/PageToolsController.h"
#include "browser/session/RemoteSessionHandover.h"
#include "browser/session/SessionKeyInput.h"

namespace tandor {

// Every view interface of the collaborators, which the browser screen provides in one object.
class BrowserViews : public AddressBarView,
                     public PageMenuView,
                     public FindBarView,
                     public PageToolsView,
                     public SessionHandoverView,
                     public BrowserCommandView {};

class BrowserControllers {
 public:
  // The collaborators made on a screen's views.
  struct OnViews {
    OnViews(BrowserModel& model, BrowserViews& views);
    AddressBarController addressBar;
    PageMenuController pageMenu;
    FindInPageController findInPage;
    PageToolsController pageTools;
    std::shared_ptr<RemoteSessionHandover> sessionHandover;
    // The keys of the session controls go to the session view of the active tab.
    SessionKeyInput sessionKeys;
    BrowserCommandController commands;
  };

  // `model` outlives the collaborators.
  explicit BrowserControllers(BrowserModel& model) : model_(model) {}
  ~BrowserControllers();
  BrowserControllers(const BrowserControllers&) = delete;
  BrowserControllers& operator=(const BrowserControllers&) = delete;

  // One screen's views at a time: the collaborators are made on `views`, which stay until
  // detachViews; answers them.
  OnViews& attachViews(BrowserViews& views);
  void detachViews() { onViews_.reset(); }

  BrowserModel& model() { return model_; }
  // The collaborators made on the attached screen's views, or nullptr when none are attached: a
  // session's report may come after the screen went, at the program's end.
  OnViews* onViews() { return onViews_.get(); }

 private:
  BrowserModel& model_;
  std::unique_ptr<OnViews> onViews_;
};

}  // namespace tandor
