#include "browser/commands/BrowserCommandController.h"

#include <algorithm>

namespace tandor {

namespace {

using Target = BrowserCommandTarget;

// One command: whether it is enabled now (from the tabs), and what it does.
struct CommandRow {
  BrowserCommand id;
  bool (*enabled)(const TabsModel& tabs);
  void (*run)(Target& target);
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

// The one table of the browser screen's commands.
constexpr CommandRow kCommands[] = {
    {BrowserCommand::Back, activeCanGoBack, [](Target& t) { t.backbuttonPressed(); }},
    {BrowserCommand::BackHold, activeCanGoBack, [](Target& t) { t.showBackButtonHistory(); }},
    {BrowserCommand::BackReleasedElsewhere, always, [](Target& t) { t.backButtonReleasedElsewhere(); }},
    {BrowserCommand::Forward, activeCanGoForward, [](Target& t) { t.forwardbuttonPressed(); }},
    {BrowserCommand::Reload, always, [](Target& t) { t.refreshButtonPressed(); }},
    {BrowserCommand::Stop, always, [](Target& t) { t.stopButtonPressed(); }},
    {BrowserCommand::NewTab, always, [](Target& t) { t.addNewWebPage(); }},
    {BrowserCommand::Bookmarks, always, [](Target& t) { t.addNewWebPageButtonPressed(); }},
    {BrowserCommand::Settings, always, [](Target& t) { t.displaySettingsButtonPressed(); }},
    {BrowserCommand::WebPages, always, [](Target& t) { t.displayActiveWebPageButtonPressed(true); }},
    {BrowserCommand::AddressToggle, always, [](Target& t) { t.urlTogglePressed(); }},
    {BrowserCommand::FullScreen, always, [](Target& t) { t.fullScreenMode(); }},
    {BrowserCommand::NormalScreen, always, [](Target& t) { t.normalScreenMode(); }},
    {BrowserCommand::Downloads, always, [](Target& t) { t.showDownloadManager(); }},
    {BrowserCommand::StartSession, always, [](Target& t) { t.startFlashSession(); }},
    {BrowserCommand::StopSession, always, [](Target& t) { t.stopFlashSession(); }},
    {BrowserCommand::SessionKeyboard, always, [](Target& t) { t.keyboardToolbarButtonPressed(); }},
    {BrowserCommand::MouseModeToggle, always, [](Target& t) { t.mouseModeTogglePressed(); }},
    {BrowserCommand::MouseMode, always, [](Target& t) { t.mouseModePressed(); }},
};

const CommandRow& row(BrowserCommand id) {
  return *std::find_if(std::begin(kCommands), std::end(kCommands), [id](const CommandRow& r) { return r.id == id; });
}

}  // namespace

BrowserCommandController::BrowserCommandController(TabsModel& tabs, BrowserCommandTarget& target)
    : tabs_(tabs), target_(target) {
  tabs_.addObserver(this);
}

BrowserCommandController::~BrowserCommandController() { tabs_.removeObserver(this); }

bool BrowserCommandController::isEnabled(BrowserCommand command) const { return row(command).enabled(tabs_); }

void BrowserCommandController::execute(BrowserCommand command) {
  const auto& r = row(command);
  if (r.enabled(tabs_)) r.run(target_);
}

void BrowserCommandController::wire(std::initializer_list<CommandControl> table) {
  for (const auto& row : table) {
    if (!row.control) continue;
    row.control->addTarget(row.events, [this, command = row.command](platform::Control&) { execute(command); });
  }
}

void BrowserCommandController::bind(BrowserCommand command, std::vector<std::shared_ptr<platform::Control>> controls) {
  auto& list = bound_[command];
  for (auto& control : controls) {
    if (control) list.push_back(control);
  }
  updateCommandStates();
}

void BrowserCommandController::updateCommandStates() {
  for (const auto& [command, controls] : bound_) {
    bool enabled = isEnabled(command);
    for (const auto& weak : controls) {
      if (auto control = weak.lock()) control->setEnabled(enabled);
    }
  }
}

}  // namespace tandor
