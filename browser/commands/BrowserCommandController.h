#pragma once
// Every command of the browser screen's bars as an id, with whether it is enabled and what it
// does, in one table (BrowserCommandController.cpp): a row acts on the tabs, the address bar, the
// session hand-over and the active tab's session itself, and leaves to the screen's views only
// the view work (their layout, lists and settings screens, the keyboard, the mode toggle). The buttons only show
// commands: where the bars are built, each button's events are wired to `execute`, and the buttons whose enabled state
// follows a command are bound to it. The states follow the tabs model: whenever its tabs or the
// active tab change, each bound button is enabled again from the table.
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "browser/address/AddressBarController.h"
#include "browser/session/RemoteSessionHandover.h"
#include "browser/tabs/TabsModel.h"
#include "platform/ui/Control.h"

namespace tandor {

enum class BrowserCommand {
  Back,
  // Back held down: its history is offered after a second; released off the button: no step.
  BackHold,
  BackReleasedElsewhere,
  Forward,
  Reload,
  Stop,
  NewTab,
  Bookmarks,
  Settings,
  WebPages,
  AddressToggle,
  FullScreen,
  NormalScreen,
  Downloads,
  StartSession,
  StopSession,
  SessionKeyboard,
  MouseModeToggle,
  MouseMode,
  // Not a command: the number of commands, kept last.
  Count,
};

// One row of the screen's control table: the control, the control events that run the command.
struct CommandControl {
  std::shared_ptr<platform::Control> control;
  unsigned events;
  BrowserCommand command;
};

// The view work that a command leaves to the browser screen's views.
class BrowserCommandView {
 public:
  virtual ~BrowserCommandView() = default;
  // Opens a tab on the home page, with a page of its own in the screen.
  virtual void addNewWebPage() = 0;
  // Shows the bookmark list.
  virtual void addNewWebPageButtonPressed() = 0;
  virtual void displaySettingsButtonPressed() = 0;
  // Shows (or closes) the list of open tabs.
  virtual void displayActiveWebPageButtonPressed(bool show) = 0;
  // Shows or hides the address field.
  virtual void urlTogglePressed() = 0;
  virtual void fullScreenMode() = 0;
  virtual void normalScreenMode() = 0;
  // Raises or lowers the keyboard over the session.
  virtual void keyboardToolbarButtonPressed() = 0;
  // The mouse mode picked on the mode control.
  virtual int chosenMouseMode() const = 0;
  // The mode toggle steps to the next mouse mode and says so over the page; answers that mode.
  virtual int showNextMouseMode() = 0;
};

class BrowserCommandController : public TabsModelObserver {
 public:
  // Observes `tabs` while it lives; `tabs`, `addressBar`, `handover` and `view` outlive it.
  BrowserCommandController(TabsModel& tabs, AddressBarController& addressBar, RemoteSessionHandover& handover,
                           BrowserCommandView& view);
  ~BrowserCommandController() override;
  BrowserCommandController(const BrowserCommandController&) = delete;
  BrowserCommandController& operator=(const BrowserCommandController&) = delete;

  bool isEnabled(BrowserCommand command) const;
  // Runs the command's action when it is enabled.
  void execute(BrowserCommand command);
  // Wires each row's events on its control to its command; rows without a control are skipped.
  void wire(std::initializer_list<CommandControl> table);
  // `controls` are enabled when `command` is, from now on.
  void bind(BrowserCommand command, std::vector<std::shared_ptr<platform::Control>> controls);
  // Enables each bound control from its command's state.
  void updateCommandStates();

  void tabsModelActiveTabChanged(const std::shared_ptr<BrowserObject>&, std::optional<std::size_t>) override {
    updateCommandStates();
  }
  void tabsModelTabsChanged() override { updateCommandStates(); }

 private:
  TabsModel& tabs_;
  AddressBarController& addressBar_;
  RemoteSessionHandover& handover_;
  BrowserCommandView& view_;
  std::map<BrowserCommand, std::vector<std::weak_ptr<platform::Control>>> bound_;
};

}  // namespace tandor
