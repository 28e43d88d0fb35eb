/*
 * Turns command ids into actions through one constant table whose rows pair a test on the tabs
 * with a function that does the work. execute finds the row by using the id as an index, makes the
 * test at that moment and only then runs the action, so an event from a control with an outdated
 * state does nothing for a disabled command. wire connects control events to execute, while bind
 * remembers controls and updateCommandStates hands them the result of the same test. Observing the
 * tabs lasts from constructor to destructor.
 */
#include "browser/commands/BrowserCommandController.h"

#include <iterator>

#include "browser/tabs/LoadedTitle.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/NotificationCenter.h"

namespace tandor {

namespace {

// What a command acts on.
struct Actors {
  // References only: execute builds this on its stack for a single run, so an action that defers
  // work must not hold on to it.
  TabsModel& tabs;
  AddressBarController& addressBar;
  RemoteSessionHandover& handover;
  BrowserCommandView& view;
};

// One command: whether it is enabled now (from the tabs), and what it does.
struct CommandRow {
  // Read only by rowsFollowIds; lookups go by position, so a misplaced row would run another
  // command's action.
  BrowserCommand id;
  bool (*enabled)(const TabsModel& tabs);
  // A plain function pointer, so the lambdas in the table cannot capture and reach everything
  // through Actors.
  void (*run)(Actors& on);
};

bool always(const TabsModel&) { return true; }
bool activeCanGoBack(const TabsModel& tabs) {
  auto tab = tabs.active();
  return tab && tab->canGoBack();
}
bool activeCanGoForward(const TabsModel& tabs) {
  auto tab = tabs.active();
  return tab && tab->canGoForward();
}

// The hold is ended before the tab is looked at, so it ends even when no step follows.
void back(Actors& on) {
  // A hold that showed the history does not also step back on release.
  bool historyJustShown = on.addressBar.endBackButtonHold();
  if (auto tab = on.tabs.active(); tab && !historyJustShown) tab->goBack();
}

void forward(Actors& on) {
  // Comes before the popover check, so the timer is stopped even when showing suggestions make the
  // press do nothing else.
  on.addressBar.stopBackButtonTimer();
  if (on.addressBar.suggestionPopoverShowing()) return;
  if (auto tab = on.tabs.active()) tab->goForward();
}

void reload(Actors& on) {
  auto tab = on.tabs.active();
  // Reload is enabled whatever the tabs hold, so a missing tab or one without content is caught
  // here.
  if (!tab || !tab->content()) return;
  // In flash mode the content reloads itself and the loading flag is raised here; otherwise the
  // tab's own weburl is requested.
  if (tab->isFlashMode()) {
    tab->content()->reload();
    tab->setIsLoading(1);
  } else {
    tab->content()->reloadAddress(tab->weburl());
  }
}

void stop(Actors& on) {
  auto tab = on.tabs.active();
  if (!tab || !tab->content()) return;
  tab->content()->stopLoading();
  // Stopped, the tab names its address: Reload asks for it again.
  showLoadedTitle(*tab, "");
}

// Needs none of the actors: the request goes out as a notification to whoever observes it.
void showDownloads(Actors&) {
  platform::NotificationCenter::defaultCenter().post(kShowDownloadManagerNotification, nullptr);
}

// The mouse modes tell the session that the active tab shows, if any.
void mouseMode(Actors& on) {
  if (auto* session = on.handover.activeTabSession()) session->setMouseMode(on.view.chosenMouseMode());
}

// The toggle steps on first, so the shown mode advances even when no session is there to be told;
// mouseMode reads the control only when there is one.
void nextMouseMode(Actors& on) {
  const int mode = on.view.showNextMouseMode();
  if (auto* session = on.handover.activeTabSession()) session->setMouseMode(mode);
}

// The one table of the browser screen's commands, one row per command in the order of their ids.
constexpr CommandRow kCommands[] = {
    {BrowserCommand::Back, activeCanGoBack, back},
    {BrowserCommand::BackHold, activeCanGoBack, [](Actors& on) { on.addressBar.showBackButtonHistory(); }},
    {BrowserCommand::BackReleasedElsewhere, always, [](Actors& on) { on.addressBar.endBackButtonHold(); }},
    {BrowserCommand::Forward, activeCanGoForward, forward},
    {BrowserCommand::Reload, always, reload},
    {BrowserCommand::Stop, always, stop},
    {BrowserCommand::NewTab, always, [](Actors& on) { on.view.addNewWebPage(); }},
    {BrowserCommand::Bookmarks, always, [](Actors& on) { on.view.addNewWebPageButtonPressed(); }},
    {BrowserCommand::Settings, always, [](Actors& on) { on.view.displaySettingsButtonPressed(); }},
    {BrowserCommand::WebPages, always, [](Actors& on) { on.view.displayActiveWebPageButtonPressed(true); }},
    {BrowserCommand::AddressToggle, always, [](Actors& on) { on.view.urlTogglePressed(); }},
    {BrowserCommand::FullScreen, always, [](Actors& on) { on.view.fullScreenMode(); }},
    {BrowserCommand::NormalScreen, always, [](Actors& on) { on.view.normalScreenMode(); }},
    {BrowserCommand::Downloads, always, showDownloads},
    {BrowserCommand::StartSession, always, [](Actors& on) { on.handover.startFlashSession(); }},
    {BrowserCommand::StopSession, always, [](Actors& on) { on.handover.stopFlashSession(); }},
    {BrowserCommand::SessionKeyboard, always, [](Actors& on) { on.view.keyboardToolbarButtonPressed(); }},
    {BrowserCommand::MouseModeToggle, always, nextMouseMode},
    {BrowserCommand::MouseMode, always, mouseMode},
};

// Evaluated at compile time. If the rows of Reload (4) and Stop (5) were swapped, i = 4 would find
// id 5 and the build would stop.
constexpr bool rowsFollowIds() {
  // A missing last row leaves the others in place and would pass the loop, so the size is compared
  // as well.
  if (std::size(kCommands) != static_cast<std::size_t>(BrowserCommand::Count)) return false;
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    if (static_cast<std::size_t>(kCommands[i].id) != i) return false;
  }
  return true;
}
static_assert(rowsFollowIds(), "every command has exactly one row, in the order of the ids");

// Count is no valid argument: its value is one past the last row.
const CommandRow& row(BrowserCommand id) { return kCommands[static_cast<std::size_t>(id)]; }

}  // namespace

BrowserCommandController::BrowserCommandController(TabsModel& tabs, AddressBarController& addressBar,
                                                   RemoteSessionHandover& handover, BrowserCommandView& view)
    : tabs_(tabs), addressBar_(addressBar), handover_(handover), view_(view) {
  tabs_.addObserver(this);
}

// The model was given this object's address, so it has to be taken out before the object goes.
BrowserCommandController::~BrowserCommandController() { tabs_.removeObserver(this); }

bool BrowserCommandController::isEnabled(BrowserCommand command) const { return row(command).enabled(tabs_); }

void BrowserCommandController::execute(BrowserCommand command) {
  const auto& r = row(command);
  Actors on{tabs_, addressBar_, handover_, view_};
  if (r.enabled(tabs_)) r.run(on);
}

void BrowserCommandController::wire(std::initializer_list<CommandControl> table) {
  for (const auto& row : table) {
    if (!row.control) continue;
    // The command is copied because the row lives only as long as the caller's list. The handler
    // holds a bare this, so the controls must not send events once the controller is gone.
    row.control->addTarget(row.events, [this, command = row.command](platform::Control&) { execute(command); });
  }
}

void BrowserCommandController::bind(BrowserCommand command, std::vector<std::shared_ptr<platform::Control>> controls) {
  // The first bind of a command creates its list; later ones add to it.
  auto& list = bound_[command];
  for (auto& control : controls) {
    // Kept as a weak pointer, so binding does not keep a control alive.
    if (control) list.push_back(control);
  }
  // Sets the new controls at once instead of at the next change of the tabs.
  updateCommandStates();
}

void BrowserCommandController::updateCommandStates() {
  for (const auto& [command, controls] : bound_) {
    bool enabled = isEnabled(command);
    for (const auto& weak : controls) {
      // A control that has gone is passed over; its expired entry stays in the list.
      if (auto control = weak.lock()) control->setEnabled(enabled);
    }
  }
}

}  // namespace tandor
