// The browser screen's layout: the slot rectangles, the view modes and which tabs they show, the
// layout pass, the tab strip with its add-tab button and its scrolling, the screen's geometry
// by orientation, full screen and the overlays kept on top.
#include "browser/BrowserViewController.h"

#include "browser/layout/ShownTabs.h"
#include "browser/layout/TabStripLayout.h"
#include "browser/settings/SettingsKeys.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "session/RemoteBrowserProtocol.h"
#include "shell/AdViewController.h"

namespace tandor {

using platform::Rect;

namespace {

constexpr platform::Color kLightGray{0.667f, 0.667f, 0.667f, 1};
constexpr double kAddTabWidth = 36;
constexpr const char* kAddTabImage = "icon_addsmall.png";

bool isPortrait(int orientation) { return orientation == 1 || orientation == 2; }

std::vector<bool> shownFlags(const TabsModel::Tabs& tabs) {
  std::vector<bool> shown;
  shown.reserve(tabs.size());
  for (const auto& tab : tabs) shown.push_back(tab->isActiveView());
  return shown;
}

}  // namespace

double BrowserViewController::navigationBarHeight() const {
  return chrome_.navigationBar ? chrome_.navigationBar->frame().height() : 0;
}

int BrowserViewController::deviceOrientation() const {
  int device = static_cast<int>(platform::Device::orientation());
  if (device >= 1 && device <= 4) return device;
  return static_cast<int>(platform::Application::shared().statusBarOrientation());
}

void BrowserViewController::initializeViews() {
  Rect bounds = platform::Screen::main().bounds();
  double longer = std::max(bounds.width(), bounds.height());
  double shorter = std::min(bounds.width(), bounds.height());
  bool portrait = isPortrait(static_cast<int>(platform::Device::orientation()));
  screenHeight_ = portrait ? longer : shorter;
  screenWidth_ = portrait ? shorter : longer;
  views_ = tandor::initializeViews(bounds.size, navigationBarHeight(), statusBarHeight_, tabBarHeight_);
  modeViewsDesc_ = {platform::localized("Tabs"), platform::localized("Full"), platform::localized("Split")};
  simpleTable_->setModeviewsData(modeViewsDesc_);
  simpleTable_->setModeviews(views_.landscape);
  settings_->setModeViewsData(modeViewsDesc_);
  geometry_.portrait = portrait;
  geometry_.webPageSettingPopoverOriginX = portrait ? kPortraitPopoverOriginX : kLandscapePopoverOriginX;
}

void BrowserViewController::recomputeGeometry(int orientation) {
  currentOrientation_ = orientation;
  geometry_ = orientedGeometry(isPortrait(orientation), platform::Screen::main().bounds().size, statusBarHeight_,
                               tabBarHeight_);
  if (isViewLoaded()) {
    Rect frame = view()->frame();
    view()->setFrame(Rect(frame.minX(), frame.minY(), geometry_.orientedScreenWidth,
                          geometry_.orientedScreenHeight + statusBarHeight_));
  }
}

void BrowserViewController::redrawScreen() {
  recomputeGeometry(deviceOrientation());
  redrawCurrentView();
}

void BrowserViewController::willRotateToInterfaceOrientationDuration(platform::InterfaceOrientation to, double) {
  // The settings screen turns with the browser, shown or not.
  settings_->layOutForOrientation(to);
}

void BrowserViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) {
  initializeViews();  // the screen's bounds may have changed with it (a resized window)
  recomputeGeometry(deviceOrientation());
  if (adViewController_) adViewController_->updateScreenSize(currentOrientation_);
  if (findInPage_.isOpen()) placeSearchBar();
  if (isFullScreenMode_) platform::Application::shared().setStatusBarHidden(true);
  // The settings rows show the sizes of the new orientation.
  if (const auto& table = settings_->tblView()) table->reloadData();
  redrawViews(activemode_);
  placeSuggestionList();
}

void BrowserViewController::placeSearchBar() {
  auto& bar = *chrome_.searchaccessory;
  bar.setFrame(
      Rect(0, geometry_.orientedScreenHeight - bar.frame().height(), bar.frame().width(), bar.frame().height()));
}

void BrowserViewController::placeSuggestionList() {
  auto& suggestions = addressBar_.urlSuggestTableViewController();
  if (!suggestions.isViewLoaded()) return;
  double barHeight = navigationBarHeight();
  suggestions.view()->setFrame(
      Rect(0, barHeight, geometry_.orientedScreenWidth, geometry_.orientedScreenHeight - barHeight));
}

// --- Modes --------------------------------------------------------------------------------

void BrowserViewController::updateActiveMode(int mode) {
  std::size_t slots = slotCount(modeViews(), mode);
  while (tabs_.size() < slots) initBrowserObjectWithWebViewAndAlwaysReload(*createDefaultBrowserObject(), false);
  auto active = tabs_.activeOrFirst();
  if (active) {
    tabs_.activate(active);
    active->setIsActiveView(true);
  }
  activemode_ = mode;
  if (tabFolder_) tabFolder_->setActiveMode(mode);
  simpleTable_->setActivemode(mode);
  tabs_.showAroundActive(slots);
  simpleTable_->reloadTable();
  // The tab strip shows in the Tabs mode only.
  refreshToolbar();
}

void BrowserViewController::userChangeWebView() {
  auto stored = platform::UserDefaults::standard().stringForKey(QuilmActiveMode);
  int mode = stored ? std::atoi(stored->c_str()) : kViewModeTabs;
  activemode_ = mode;
  if (mode == kViewModeTabs && tabFolder_) tabFolder_->removeFromSuperview();
  updateActiveMode(mode);
  redrawViews(activemode_);
  if (tabFolder_) tabFolder_->setNeedsDisplay();
}

void BrowserViewController::selectTab(const std::string& name) {
  if (tabs_.empty()) return;
  const auto& webViews = tabs_.tabs();
  auto active = tabs_.activeOrFirst();
  std::size_t count = webViews.size();
  int index = 0;
  if (name == kWebpagesSelectedNotification) {
    if (activemode_ != kViewModeSplit) {
      for (auto& tab : webViews) tab->setIsActiveView(false);
    }
    int selected = simpleTable_->webviewselected();
    int stripSelected = tabFolder_ ? tabFolder_->tabSelected() : 0;
    if (selected < 0 || static_cast<std::size_t>(selected) >= count ||
        static_cast<std::size_t>(stripSelected) >= count) {
      for (std::size_t i = 0; i < count; ++i) {
        if (!webViews[i]->isActiveView()) continue;
        selected = static_cast<int>(i);
        simpleTable_->setWebviewselected(selected);
        if (tabFolder_) tabFolder_->setTabSelected(selected);
      }
    }
    // An index still outside the list keeps the active tab.
    index = selected >= 0 && static_cast<std::size_t>(selected) < count
                ? selected
                : static_cast<int>(*tabs_.indexOf(active.get()));
  } else {
    if (activemode_ == kViewModeTabs) {
      for (auto& tab : webViews) tab->setIsActiveView(false);
    }
    int selected = tabFolder_ ? tabFolder_->tabSelected() : -1;
    index = selected >= 0 && static_cast<std::size_t>(selected) < count
                ? selected
                : static_cast<int>(*tabs_.indexOf(active.get()));
    simpleTable_->setWebviewselected(index);
  }
  auto picked = webViews[static_cast<std::size_t>(index)];
  if (!picked->isActiveView() || name == kWebpagesTabSelectedNotification) active->setIsActiveView(false);
  picked->setIsActiveView(true);
  simpleTable_->reloadTable();
  updateActiveBrowserObject(picked);
  simpleTable_->reloadTable();
  archiveWebViews();
}

void BrowserViewController::redrawCurrentView(const std::string& name) {
  if (name == kWebpagesSelectedNotification || name == kWebpagesTabSelectedNotification) {
    selectTab(name);
    auto active = activeBrowserObject();
    if (active && active->target() && active->target()->starts_with(kFlashTargetPrefix)) switchFlashSessionTab();
  }
  if (tabFolder_ && tabScrollView_ &&
      stripSelectedOutOfView(tabFolder_->tabSelected(), tabFolder_->maxTabWidth(), tabScrollView_->contentOffset().x,
                             geometry_.orientedScreenWidth)) {
    after(0.1, [this] { scrollTabViewToTabSelected(); });
  }
  redrawViews(activemode_);
}

// --- The layout pass ----------------------------------------------------------------------

void BrowserViewController::redrawViews(int mode) {
  auto& screen = *view();
  for (auto& tab : tabs_.tabs()) {
    if (tab->browser()) {
      tab->browser()->removeFromSuperview();
    } else if (tab->isActiveView()) {
      initBrowserObjectWithWebViewAndAlwaysReload(*tab, false);
    }
  }
  const SlotList& slots = modeViews()[static_cast<std::size_t>(std::clamp(mode, 0, kViewModeCount - 1))];
  while (tabs_.size() < slots.size()) initBrowserObjectWithWebViewAndAlwaysReload(*createDefaultBrowserObject(), false);

  auto placement = tabsInSlots(shownFlags(tabs_.tabs()), slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!placement[i]) break;
    BrowserObject& tab = *tabs_.tabs()[*placement[i]];
    auto content = tab.browser();
    if (!content) continue;
    Rect slot = isFullScreenMode_ ? fullScreenSlot(slots[i], statusBarHeight_, navigationBarHeight()) : slots[i];
    content->setFrame(slot);
    auto* session = tab.isFlashMode() ? dynamic_cast<RemoteBrowserProtocol*>(content.get()) : nullptr;
    if (session) session->resizeFrame(slot);
    auto dim = session ? session->dimView() : nullptr;
    if (dim && dim->superview() == &screen) {
      screen.insertSubviewBelowSubview(content, dim.get());
    } else {
      screen.addSubview(content);
    }
  }
  placeFullScreenControls();
  if (mode == kViewModeTabs) placeTabStrip();
  // The banner strip is hidden, loaded first if need be: at start-up the root screen adds it
  // after this pass, and shown it would cover the bottom bar.
  if (adViewController_) adViewController_->view()->setHidden(true);
  // An open search bar and a showing suggestion list stay on top of the pages.
  if (findInPage_.isOpen()) {
    auto bar = chrome_.searchaccessory;
    bar->removeFromSuperview();
    bar->setAlpha(0.7);
    placeSearchBar();
    screen.addSubview(bar);
  }
  auto& suggestions = addressBar_.urlSuggestTableViewController();
  if (!isFullScreenMode_ && suggestions.isViewLoaded() && !suggestions.view()->isHidden() &&
      suggestions.view()->superview()) {
    auto list = suggestions.view();
    placeSuggestionList();
    list->removeFromSuperview();
    screen.addSubview(list);
  }
  placeBrightnessVeil();
  showGamingKeyboard();
  bringMessagesToFront();
  // The bars' buttons differ in full screen.
  refreshToolbar();
}

void BrowserViewController::placeFullScreenControls() {
  auto& screen = *view();
  const auto& c = chrome_;
  std::array<std::pair<platform::Button*, platform::Point>, 3> controls{{
      {c.downsizeButton.get(), {geometry_.orientedScreenWidth - 30, 5}},
      {c.fullScreenBackButton.get(), {geometry_.orientedScreenWidth - 30, geometry_.orientedScreenHeight - 32}},
      {c.iPhoneKeyboardButton.get(), {geometry_.orientedScreenWidth - 60, 5}},
  }};
  for (auto& [button, origin] : controls) {
    button->removeFromSuperview();
    button->setHidden(!isFullScreenMode_);
    if (!isFullScreenMode_) continue;
    button->setFrame(Rect(origin, button->frame().size));
    screen.addSubview(button->shared_from_this());
  }
}

void BrowserViewController::placeTabStrip() {
  auto& screen = *view();
  double n = navigationBarHeight();
  double width = geometry_.orientedScreenWidth;
  if (tabFolder_) tabFolder_->removeFromSuperview();
  if (tabScrollView_) tabScrollView_->removeFromSuperview();
  int stripWidth = tabStripWidth(tabs_.size(), tabFolder_ ? tabFolder_->maxTabWidth() : 0, width);
  if (!tabScrollView_) {
    tabScrollView_ = std::make_shared<platform::ScrollView>(Rect(0, n, width, kTabStripHeight));
    tabScrollView_->setBackgroundColor(kLightGray);
  }
  if (!tabFolder_) {
    tabFolder_ = std::make_shared<TabFolderView>();
    tabFolder_->setWebViews(&tabs_.tabs());
    tabs_.addObserver(tabFolder_.get());
    tabFolder_->setActiveMode(activemode_);
    updateActiveBrowserObject(activeBrowserObject());
  }
  if (isFullScreenMode_) return;
  platform::Color barColor = chrome_.navigationBar->tintColor();
  tabFolder_->setTabBackgroundColor(barColor);
  tabFolder_->setFrame(Rect(0, 0, stripWidth, kTabStripHeight));
  tabScrollView_->setContentSize({static_cast<double>(stripWidth), kTabStripHeight});
  tabScrollView_->setFrame(Rect(0, n, width - kAddTabWidth, kTabStripHeight));
  tabScrollView_->addSubview(tabFolder_);
  screen.addSubview(tabScrollView_);
  tabFolder_->setActiveBrowserObject(activeBrowserObject().get());
  tabFolder_->setNeedsDisplay();

  if (!addTabContainer_) {
    addTabContainer_ = std::make_shared<platform::View>();
    addTabContainer_->setBackgroundColor(kLightGray);
    addTabContainer_->setClipsToBounds(true);
    auto add = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(0, -6, 31, 34));
    add->setImage(platform::Image::named(kAddTabImage));
    add->setAlpha(0.8);
    add->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { addNewWebPage(); });
    addTabContainer_->addSubview(add);
  }
  addTabContainer_->setFrame(Rect(width - kAddTabWidth, n + 1, kAddTabWidth, kTabStripHeight - 1));
  addTabContainer_->subviews().front()->setBackgroundColor(barColor);
  addTabContainer_->removeFromSuperview();
  screen.addSubview(addTabContainer_);
}

void BrowserViewController::placeBrightnessVeil() {
  brightnessView_->removeFromSuperview();
  float brightness = settings_->brightnessValue();
  if (brightness <= 0) return;
  brightnessView_->setBackgroundColor(platform::Color::black());
  brightnessView_->setAlpha(brightness);
  brightnessView_->setUserInteractionEnabled(false);
  brightnessView_->setFrame(
      Rect(0, -statusBarHeight_, geometry_.orientedScreenWidth, geometry_.orientedScreenHeight + statusBarHeight_));
  view()->addSubview(brightnessView_);
}

void BrowserViewController::showGamingKeyboard() {
  auto& keyboard = chrome_.gamingKeyboard;
  auto active = activeBrowserObject();
  if (settings_->GAMINGKEYBOARD() == 0 && active && active->isFlashMode()) {
    keyboard->removeFromSuperview();
    keyboard->setAlpha(0.7);
    keyboard->setHidden(false);
    view()->addSubview(keyboard);
  } else {
    keyboard->setHidden(true);
  }
}

void BrowserViewController::bringMessagesToFront() {
  for (const auto& strip : {chrome_.messageView, chrome_.messageBottomView}) {
    if (!strip) continue;
    strip->removeFromSuperview();
    view()->addSubview(strip);
  }
}

// --- The strip's scrolling ----------------------------------------------------------------

void BrowserViewController::scrollTabView() {
  if (!tabScrollView_) return;
  int maxWidth = tabFolder_ ? tabFolder_->maxTabWidth() : 0;
  tabScrollView_->setContentOffset({stripEndOffset(tabs_.size(), maxWidth, geometry_.orientedScreenWidth), 0}, true);
}

void BrowserViewController::scrollTabViewToTabSelected() {
  if (!tabScrollView_ || !tabFolder_) return;
  double x = stripSelectedOffset(tabFolder_->tabSelected(), tabFolder_->maxTabWidth(), geometry_.orientedScreenWidth,
                                 tabScrollView_->contentSize().width);
  tabScrollView_->setContentOffset({x, 0}, true);
}

// --- Full screen --------------------------------------------------------------------------

void BrowserViewController::fullScreenMode() {
  isFullScreenMode_ = true;
  iPhoneNavigationBarHidden_ = true;
  platform::Application::shared().setStatusBarHidden(true);
  setNavigationBarStatus(true);
  redrawViews(activemode_);
}

void BrowserViewController::normalScreenMode() {
  isFullScreenMode_ = false;
  chrome_.fullScreenButton->setBackgroundColor(platform::Color::clear());
  if (auto* running = session()) running->escKeyTyped();
  setNavigationBarStatus(false);
  redrawViews(activemode_);
}

void BrowserViewController::setNavigationBarStatus(bool hidden) {
  const auto& c = chrome_;
  for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{
           c.navigationBar, c.navigationBar2, c.refreshButton, c.stopButton, c.flashButton, c.fullScreenButton,
           c.settingsButton, c.urlTextField, c.bookmarkButton, c.activeWebViewForwardButton, c.activeWebViewBackButton,
           c.keyboardButton, c.downloadButton, c.activeWebViewTitle, c.plusButton}) {
    v->setHidden(hidden);
  }
  updateLoadingStatus();
  if (!hidden) {
    c.stopButton->setHidden(true);
    c.refreshButton->setHidden(false);
  }
}

}  // namespace tandor
