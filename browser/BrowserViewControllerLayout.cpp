// The browser screen's layout: the slot rectangles, the view modes and which tabs they show, the
// layout pass, the tab strip with its add-tab button and its scrolling, the screen's geometry
// by orientation, full screen and the overlays kept on top.
#include "browser/BrowserViewControllerMembers.h"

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

// The device's orientation while it is a known one, else the status bar's.
int deviceOrientation() {
  int device = static_cast<int>(platform::Device::orientation());
  if (device >= 1 && device <= 4) return device;
  return static_cast<int>(platform::Application::shared().statusBarOrientation());
}

std::vector<bool> shownFlags(const TabsModel::Tabs& tabs) {
  std::vector<bool> shown;
  shown.reserve(tabs.size());
  for (const auto& tab : tabs) shown.push_back(tab->isActiveView());
  return shown;
}

}  // namespace

double BrowserViewController::Members::navigationBarHeight() const {
  return chrome_.navigationBar ? chrome_.navigationBar->frame().height() : 0;
}

void BrowserViewController::initializeViews() {
  Rect bounds = platform::Screen::main().bounds();
  double longer = std::max(bounds.width(), bounds.height());
  double shorter = std::min(bounds.width(), bounds.height());
  bool portrait = isPortrait(static_cast<int>(platform::Device::orientation()));
  m_->screenHeight_ = portrait ? longer : shorter;
  m_->screenWidth_ = portrait ? shorter : longer;
  m_->views_ = tandor::initializeViews(bounds.size, m_->navigationBarHeight(), m_->statusBarHeight_, m_->tabBarHeight_);
  m_->modeViewsDesc_ = {platform::localized("Tabs"), platform::localized("Full"), platform::localized("Split")};
  m_->simpleTable_->setModeviewsData(m_->modeViewsDesc_);
  m_->simpleTable_->setModeviews(m_->views_.landscape);
  m_->settings_->setModeViewsData(m_->modeViewsDesc_);
  m_->geometry_.portrait = portrait;
  m_->geometry_.webPageSettingPopoverOriginX = portrait ? kPortraitPopoverOriginX : kLandscapePopoverOriginX;
}

void BrowserViewController::Members::recomputeGeometry(int orientation) {
  currentOrientation_ = orientation;
  geometry_ = orientedGeometry(isPortrait(orientation), platform::Screen::main().bounds().size, statusBarHeight_,
                               tabBarHeight_);
  if (screen_.isViewLoaded()) {
    Rect frame = screen_.view()->frame();
    screen_.view()->setFrame(Rect(frame.minX(), frame.minY(), geometry_.orientedScreenWidth,
                                  geometry_.orientedScreenHeight + statusBarHeight_));
  }
}

void BrowserViewController::redrawScreen() {
  m_->recomputeGeometry(deviceOrientation());
  redrawCurrentView();
}

void BrowserViewController::willRotateToInterfaceOrientationDuration(platform::InterfaceOrientation to, double) {
  // The settings screen turns with the browser, shown or not.
  m_->settings_->layOutForOrientation(to);
}

void BrowserViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) {
  initializeViews();  // the screen's bounds may have changed with it (a resized window)
  m_->recomputeGeometry(deviceOrientation());
  if (m_->adViewController_) m_->adViewController_->updateScreenSize(m_->currentOrientation_);
  if (m_->findInPage_.isOpen()) m_->placeSearchBar();
  if (m_->isFullScreenMode_) platform::Application::shared().setStatusBarHidden(true);
  // The settings rows show the sizes of the new orientation.
  if (const auto& table = m_->settings_->tblView()) table->reloadData();
  redrawViews(m_->activemode_);
  m_->placeSuggestionList();
}

void BrowserViewController::Members::placeSearchBar() {
  auto& bar = *chrome_.searchaccessory;
  bar.setFrame(
      Rect(0, geometry_.orientedScreenHeight - bar.frame().height(), bar.frame().width(), bar.frame().height()));
}

void BrowserViewController::Members::placeSuggestionList() {
  auto& suggestions = addressBar_.urlSuggestTableViewController();
  if (!suggestions.isViewLoaded()) return;
  double barHeight = navigationBarHeight();
  suggestions.view()->setFrame(
      Rect(0, barHeight, geometry_.orientedScreenWidth, geometry_.orientedScreenHeight - barHeight));
}

// --- Modes --------------------------------------------------------------------------------

void BrowserViewController::updateActiveMode(int mode) {
  std::size_t slots = slotCount(m_->modeViews(), mode);
  while (m_->tabs_.size() < slots) initBrowserObjectWithWebViewAndAlwaysReload(*createDefaultBrowserObject(), false);
  auto active = m_->tabs_.activeOrFirst();
  if (active) {
    m_->tabs_.activate(active);
    active->setIsActiveView(true);
  }
  m_->activemode_ = mode;
  if (m_->tabFolder_) m_->tabFolder_->setActiveMode(mode);
  m_->simpleTable_->setActivemode(mode);
  m_->tabs_.showAroundActive(slots);
  m_->simpleTable_->reloadTable();
  // The tab strip shows in the Tabs mode only.
  m_->refreshToolbar();
}

void BrowserViewController::userChangeWebView() {
  auto stored = platform::UserDefaults::standard().stringForKey(QuilmActiveMode);
  int mode = stored ? std::atoi(stored->c_str()) : kViewModeTabs;
  m_->activemode_ = mode;
  if (mode == kViewModeTabs && m_->tabFolder_) m_->tabFolder_->removeFromSuperview();
  updateActiveMode(mode);
  redrawViews(m_->activemode_);
  if (m_->tabFolder_) m_->tabFolder_->setNeedsDisplay();
}

void BrowserViewController::Members::selectTab(const std::string& name) {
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
  screen_.updateActiveBrowserObject(picked);
  simpleTable_->reloadTable();
  screen_.archiveWebViews();
}

void BrowserViewController::redrawCurrentView(const std::string& name) {
  if (name == kWebpagesSelectedNotification || name == kWebpagesTabSelectedNotification) {
    m_->selectTab(name);
    auto active = activeBrowserObject();
    if (active && active->target() && active->target()->starts_with(kFlashTargetPrefix)) switchFlashSessionTab();
  }
  if (m_->tabFolder_ && m_->tabScrollView_ &&
      stripSelectedOutOfView(m_->tabFolder_->tabSelected(), m_->tabFolder_->maxTabWidth(),
                             m_->tabScrollView_->contentOffset().x, m_->geometry_.orientedScreenWidth)) {
    m_->after(0.1, [this] { scrollTabViewToTabSelected(); });
  }
  redrawViews(m_->activemode_);
}

// --- The layout pass ----------------------------------------------------------------------

void BrowserViewController::redrawViews(int mode) {
  auto& screen = *view();
  for (auto& tab : m_->tabs_.tabs()) {
    if (tab->browser()) {
      tab->browser()->removeFromSuperview();
    } else if (tab->isActiveView()) {
      initBrowserObjectWithWebViewAndAlwaysReload(*tab, false);
    }
  }
  const SlotList& slots = m_->modeViews()[static_cast<std::size_t>(std::clamp(mode, 0, kViewModeCount - 1))];
  while (m_->tabs_.size() < slots.size())
    initBrowserObjectWithWebViewAndAlwaysReload(*createDefaultBrowserObject(), false);

  auto placement = tabsInSlots(shownFlags(m_->tabs_.tabs()), slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!placement[i]) break;
    BrowserObject& tab = *m_->tabs_.tabs()[*placement[i]];
    auto content = tab.browser();
    if (!content) continue;
    Rect slot =
        m_->isFullScreenMode_ ? fullScreenSlot(slots[i], m_->statusBarHeight_, m_->navigationBarHeight()) : slots[i];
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
  m_->placeFullScreenControls();
  if (mode == kViewModeTabs) m_->placeTabStrip();
  // The banner strip is hidden, loaded first if need be: at start-up the root screen adds it
  // after this pass, and shown it would cover the bottom bar.
  if (m_->adViewController_) m_->adViewController_->view()->setHidden(true);
  // An open search bar and a showing suggestion list stay on top of the pages.
  if (m_->findInPage_.isOpen()) {
    auto bar = m_->chrome_.searchaccessory;
    bar->removeFromSuperview();
    bar->setAlpha(0.7);
    m_->placeSearchBar();
    screen.addSubview(bar);
  }
  auto& suggestions = m_->addressBar_.urlSuggestTableViewController();
  if (!m_->isFullScreenMode_ && suggestions.isViewLoaded() && !suggestions.view()->isHidden() &&
      suggestions.view()->superview()) {
    auto list = suggestions.view();
    m_->placeSuggestionList();
    list->removeFromSuperview();
    screen.addSubview(list);
  }
  m_->placeBrightnessVeil();
  showGamingKeyboard();
  m_->bringMessagesToFront();
  // The bars' buttons differ in full screen.
  m_->refreshToolbar();
}

void BrowserViewController::Members::placeFullScreenControls() {
  auto& screen = *screen_.view();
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

void BrowserViewController::Members::placeTabStrip() {
  auto& screen = *screen_.view();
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
    screen_.updateActiveBrowserObject(tabs_.active());
  }
  if (isFullScreenMode_) return;
  platform::Color barColor = chrome_.navigationBar->tintColor();
  tabFolder_->setTabBackgroundColor(barColor);
  tabFolder_->setFrame(Rect(0, 0, stripWidth, kTabStripHeight));
  tabScrollView_->setContentSize({static_cast<double>(stripWidth), kTabStripHeight});
  tabScrollView_->setFrame(Rect(0, n, width - kAddTabWidth, kTabStripHeight));
  tabScrollView_->addSubview(tabFolder_);
  screen.addSubview(tabScrollView_);
  tabFolder_->setActiveBrowserObject(screen_.activeBrowserObject().get());
  tabFolder_->setNeedsDisplay();

  if (!addTabContainer_) {
    addTabContainer_ = std::make_shared<platform::View>();
    addTabContainer_->setBackgroundColor(kLightGray);
    addTabContainer_->setClipsToBounds(true);
    auto add = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(0, -6, 31, 34));
    add->setImage(platform::Image::named(kAddTabImage));
    add->setAlpha(0.8);
    add->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { screen_.addNewWebPage(); });
    addTabContainer_->addSubview(add);
  }
  addTabContainer_->setFrame(Rect(width - kAddTabWidth, n + 1, kAddTabWidth, kTabStripHeight - 1));
  addTabContainer_->subviews().front()->setBackgroundColor(barColor);
  addTabContainer_->removeFromSuperview();
  screen.addSubview(addTabContainer_);
}

void BrowserViewController::Members::placeBrightnessVeil() {
  brightnessView_->removeFromSuperview();
  float brightness = settings_->brightnessValue();
  if (brightness <= 0) return;
  brightnessView_->setBackgroundColor(platform::Color::black());
  brightnessView_->setAlpha(brightness);
  brightnessView_->setUserInteractionEnabled(false);
  brightnessView_->setFrame(
      Rect(0, -statusBarHeight_, geometry_.orientedScreenWidth, geometry_.orientedScreenHeight + statusBarHeight_));
  screen_.view()->addSubview(brightnessView_);
}

void BrowserViewController::showGamingKeyboard() {
  auto& keyboard = m_->chrome_.gamingKeyboard;
  auto active = activeBrowserObject();
  if (m_->settings_->GAMINGKEYBOARD() == 0 && active && active->isFlashMode()) {
    keyboard->removeFromSuperview();
    keyboard->setAlpha(0.7);
    keyboard->setHidden(false);
    view()->addSubview(keyboard);
  } else {
    keyboard->setHidden(true);
  }
}

void BrowserViewController::Members::bringMessagesToFront() {
  for (const auto& strip : {chrome_.messageView, chrome_.messageBottomView}) {
    if (!strip) continue;
    strip->removeFromSuperview();
    screen_.view()->addSubview(strip);
  }
}

// --- The strip's scrolling ----------------------------------------------------------------

void BrowserViewController::scrollTabView() {
  if (!m_->tabScrollView_) return;
  int maxWidth = m_->tabFolder_ ? m_->tabFolder_->maxTabWidth() : 0;
  m_->tabScrollView_->setContentOffset(
      {stripEndOffset(m_->tabs_.size(), maxWidth, m_->geometry_.orientedScreenWidth), 0}, true);
}

void BrowserViewController::scrollTabViewToTabSelected() {
  if (!m_->tabScrollView_ || !m_->tabFolder_) return;
  double x = stripSelectedOffset(m_->tabFolder_->tabSelected(), m_->tabFolder_->maxTabWidth(),
                                 m_->geometry_.orientedScreenWidth, m_->tabScrollView_->contentSize().width);
  m_->tabScrollView_->setContentOffset({x, 0}, true);
}

// --- Full screen --------------------------------------------------------------------------

void BrowserViewController::fullScreenMode() {
  m_->isFullScreenMode_ = true;
  m_->iPhoneNavigationBarHidden_ = true;
  platform::Application::shared().setStatusBarHidden(true);
  setNavigationBarStatus(true);
  redrawViews(m_->activemode_);
}

void BrowserViewController::normalScreenMode() {
  m_->isFullScreenMode_ = false;
  m_->chrome_.fullScreenButton->setBackgroundColor(platform::Color::clear());
  if (auto* running = m_->sessionHandover_.session()) running->escKeyTyped();
  setNavigationBarStatus(false);
  redrawViews(m_->activemode_);
}

void BrowserViewController::setNavigationBarStatus(bool hidden) {
  const auto& c = m_->chrome_;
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
