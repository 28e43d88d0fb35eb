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

std::vector<bool> shownFlags(const TabsModel::Tabs& tabs) {
  std::vector<bool> shown;
  shown.reserve(tabs.size());
  for (const auto& tab : tabs) shown.push_back(tab->isActiveView());
  return shown;
}

}  // namespace

double BrowserViewController::navigationBarHeight() const {
  return m_->chrome_.navigationBar ? m_->chrome_.navigationBar->frame().height() : 0;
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
  m_->screenHeight_ = portrait ? longer : shorter;
  m_->screenWidth_ = portrait ? shorter : longer;
  m_->views_ = tandor::initializeViews(bounds.size, navigationBarHeight(), m_->statusBarHeight_, m_->tabBarHeight_);
  m_->modeViewsDesc_ = {platform::localized("Tabs"), platform::localized("Full"), platform::localized("Split")};
  m_->simpleTable_->setModeviewsData(m_->modeViewsDesc_);
  m_->simpleTable_->setModeviews(m_->views_.landscape);
  m_->settings_->setModeViewsData(m_->modeViewsDesc_);
  m_->geometry_.portrait = portrait;
  m_->geometry_.webPageSettingPopoverOriginX = portrait ? kPortraitPopoverOriginX : kLandscapePopoverOriginX;
}

void BrowserViewController::recomputeGeometry(int orientation) {
  m_->currentOrientation_ = orientation;
  m_->geometry_ = orientedGeometry(isPortrait(orientation), platform::Screen::main().bounds().size,
                                   m_->statusBarHeight_, m_->tabBarHeight_);
  if (isViewLoaded()) {
    Rect frame = view()->frame();
    view()->setFrame(Rect(frame.minX(), frame.minY(), m_->geometry_.orientedScreenWidth,
                          m_->geometry_.orientedScreenHeight + m_->statusBarHeight_));
  }
}

void BrowserViewController::redrawScreen() {
  recomputeGeometry(deviceOrientation());
  redrawCurrentView();
}

void BrowserViewController::willRotateToInterfaceOrientationDuration(platform::InterfaceOrientation to, double) {
  // The settings screen turns with the browser, shown or not.
  m_->settings_->layOutForOrientation(to);
}

void BrowserViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) {
  initializeViews();  // the screen's bounds may have changed with it (a resized window)
  recomputeGeometry(deviceOrientation());
  if (m_->adViewController_) m_->adViewController_->updateScreenSize(m_->currentOrientation_);
  if (m_->findInPage_.isOpen()) placeSearchBar();
  if (m_->isFullScreenMode_) platform::Application::shared().setStatusBarHidden(true);
  // The settings rows show the sizes of the new orientation.
  if (const auto& table = m_->settings_->tblView()) table->reloadData();
  redrawViews(m_->activemode_);
  placeSuggestionList();
}

void BrowserViewController::placeSearchBar() {
  auto& bar = *m_->chrome_.searchaccessory;
  bar.setFrame(
      Rect(0, m_->geometry_.orientedScreenHeight - bar.frame().height(), bar.frame().width(), bar.frame().height()));
}

void BrowserViewController::placeSuggestionList() {
  auto& suggestions = m_->addressBar_.urlSuggestTableViewController();
  if (!suggestions.isViewLoaded()) return;
  double barHeight = navigationBarHeight();
  suggestions.view()->setFrame(
      Rect(0, barHeight, m_->geometry_.orientedScreenWidth, m_->geometry_.orientedScreenHeight - barHeight));
}

// --- Modes --------------------------------------------------------------------------------

void BrowserViewController::updateActiveMode(int mode) {
  std::size_t slots = slotCount(modeViews(), mode);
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
  refreshToolbar();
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

void BrowserViewController::selectTab(const std::string& name) {
  if (m_->tabs_.empty()) return;
  const auto& webViews = m_->tabs_.tabs();
  auto active = m_->tabs_.activeOrFirst();
  std::size_t count = webViews.size();
  int index = 0;
  if (name == kWebpagesSelectedNotification) {
    if (m_->activemode_ != kViewModeSplit) {
      for (auto& tab : webViews) tab->setIsActiveView(false);
    }
    int selected = m_->simpleTable_->webviewselected();
    int stripSelected = m_->tabFolder_ ? m_->tabFolder_->tabSelected() : 0;
    if (selected < 0 || static_cast<std::size_t>(selected) >= count ||
        static_cast<std::size_t>(stripSelected) >= count) {
      for (std::size_t i = 0; i < count; ++i) {
        if (!webViews[i]->isActiveView()) continue;
        selected = static_cast<int>(i);
        m_->simpleTable_->setWebviewselected(selected);
        if (m_->tabFolder_) m_->tabFolder_->setTabSelected(selected);
      }
    }
    // An index still outside the list keeps the active tab.
    index = selected >= 0 && static_cast<std::size_t>(selected) < count
                ? selected
                : static_cast<int>(*m_->tabs_.indexOf(active.get()));
  } else {
    if (m_->activemode_ == kViewModeTabs) {
      for (auto& tab : webViews) tab->setIsActiveView(false);
    }
    int selected = m_->tabFolder_ ? m_->tabFolder_->tabSelected() : -1;
    index = selected >= 0 && static_cast<std::size_t>(selected) < count
                ? selected
                : static_cast<int>(*m_->tabs_.indexOf(active.get()));
    m_->simpleTable_->setWebviewselected(index);
  }
  auto picked = webViews[static_cast<std::size_t>(index)];
  if (!picked->isActiveView() || name == kWebpagesTabSelectedNotification) active->setIsActiveView(false);
  picked->setIsActiveView(true);
  m_->simpleTable_->reloadTable();
  updateActiveBrowserObject(picked);
  m_->simpleTable_->reloadTable();
  archiveWebViews();
}

void BrowserViewController::redrawCurrentView(const std::string& name) {
  if (name == kWebpagesSelectedNotification || name == kWebpagesTabSelectedNotification) {
    selectTab(name);
    auto active = activeBrowserObject();
    if (active && active->target() && active->target()->starts_with(kFlashTargetPrefix)) switchFlashSessionTab();
  }
  if (m_->tabFolder_ && m_->tabScrollView_ &&
      stripSelectedOutOfView(m_->tabFolder_->tabSelected(), m_->tabFolder_->maxTabWidth(),
                             m_->tabScrollView_->contentOffset().x, m_->geometry_.orientedScreenWidth)) {
    after(0.1, [this] { scrollTabViewToTabSelected(); });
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
  const SlotList& slots = modeViews()[static_cast<std::size_t>(std::clamp(mode, 0, kViewModeCount - 1))];
  while (m_->tabs_.size() < slots.size())
    initBrowserObjectWithWebViewAndAlwaysReload(*createDefaultBrowserObject(), false);

  auto placement = tabsInSlots(shownFlags(m_->tabs_.tabs()), slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!placement[i]) break;
    BrowserObject& tab = *m_->tabs_.tabs()[*placement[i]];
    auto content = tab.browser();
    if (!content) continue;
    Rect slot =
        m_->isFullScreenMode_ ? fullScreenSlot(slots[i], m_->statusBarHeight_, navigationBarHeight()) : slots[i];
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
  if (m_->adViewController_) m_->adViewController_->view()->setHidden(true);
  // An open search bar and a showing suggestion list stay on top of the pages.
  if (m_->findInPage_.isOpen()) {
    auto bar = m_->chrome_.searchaccessory;
    bar->removeFromSuperview();
    bar->setAlpha(0.7);
    placeSearchBar();
    screen.addSubview(bar);
  }
  auto& suggestions = m_->addressBar_.urlSuggestTableViewController();
  if (!m_->isFullScreenMode_ && suggestions.isViewLoaded() && !suggestions.view()->isHidden() &&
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
  const auto& c = m_->chrome_;
  std::array<std::pair<platform::Button*, platform::Point>, 3> controls{{
      {c.downsizeButton.get(), {m_->geometry_.orientedScreenWidth - 30, 5}},
      {c.fullScreenBackButton.get(), {m_->geometry_.orientedScreenWidth - 30, m_->geometry_.orientedScreenHeight - 32}},
      {c.iPhoneKeyboardButton.get(), {m_->geometry_.orientedScreenWidth - 60, 5}},
  }};
  for (auto& [button, origin] : controls) {
    button->removeFromSuperview();
    button->setHidden(!m_->isFullScreenMode_);
    if (!m_->isFullScreenMode_) continue;
    button->setFrame(Rect(origin, button->frame().size));
    screen.addSubview(button->shared_from_this());
  }
}

void BrowserViewController::placeTabStrip() {
  auto& screen = *view();
  double n = navigationBarHeight();
  double width = m_->geometry_.orientedScreenWidth;
  if (m_->tabFolder_) m_->tabFolder_->removeFromSuperview();
  if (m_->tabScrollView_) m_->tabScrollView_->removeFromSuperview();
  int stripWidth = tabStripWidth(m_->tabs_.size(), m_->tabFolder_ ? m_->tabFolder_->maxTabWidth() : 0, width);
  if (!m_->tabScrollView_) {
    m_->tabScrollView_ = std::make_shared<platform::ScrollView>(Rect(0, n, width, kTabStripHeight));
    m_->tabScrollView_->setBackgroundColor(kLightGray);
  }
  if (!m_->tabFolder_) {
    m_->tabFolder_ = std::make_shared<TabFolderView>();
    m_->tabFolder_->setWebViews(&m_->tabs_.tabs());
    m_->tabs_.addObserver(m_->tabFolder_.get());
    m_->tabFolder_->setActiveMode(m_->activemode_);
    updateActiveBrowserObject(activeBrowserObject());
  }
  if (m_->isFullScreenMode_) return;
  platform::Color barColor = m_->chrome_.navigationBar->tintColor();
  m_->tabFolder_->setTabBackgroundColor(barColor);
  m_->tabFolder_->setFrame(Rect(0, 0, stripWidth, kTabStripHeight));
  m_->tabScrollView_->setContentSize({static_cast<double>(stripWidth), kTabStripHeight});
  m_->tabScrollView_->setFrame(Rect(0, n, width - kAddTabWidth, kTabStripHeight));
  m_->tabScrollView_->addSubview(m_->tabFolder_);
  screen.addSubview(m_->tabScrollView_);
  m_->tabFolder_->setActiveBrowserObject(activeBrowserObject().get());
  m_->tabFolder_->setNeedsDisplay();

  if (!m_->addTabContainer_) {
    m_->addTabContainer_ = std::make_shared<platform::View>();
    m_->addTabContainer_->setBackgroundColor(kLightGray);
    m_->addTabContainer_->setClipsToBounds(true);
    auto add = std::make_shared<platform::Button>(platform::ButtonType::Custom, Rect(0, -6, 31, 34));
    add->setImage(platform::Image::named(kAddTabImage));
    add->setAlpha(0.8);
    add->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { addNewWebPage(); });
    m_->addTabContainer_->addSubview(add);
  }
  m_->addTabContainer_->setFrame(Rect(width - kAddTabWidth, n + 1, kAddTabWidth, kTabStripHeight - 1));
  m_->addTabContainer_->subviews().front()->setBackgroundColor(barColor);
  m_->addTabContainer_->removeFromSuperview();
  screen.addSubview(m_->addTabContainer_);
}

void BrowserViewController::placeBrightnessVeil() {
  m_->brightnessView_->removeFromSuperview();
  float brightness = m_->settings_->brightnessValue();
  if (brightness <= 0) return;
  m_->brightnessView_->setBackgroundColor(platform::Color::black());
  m_->brightnessView_->setAlpha(brightness);
  m_->brightnessView_->setUserInteractionEnabled(false);
  m_->brightnessView_->setFrame(Rect(0, -m_->statusBarHeight_, m_->geometry_.orientedScreenWidth,
                                     m_->geometry_.orientedScreenHeight + m_->statusBarHeight_));
  view()->addSubview(m_->brightnessView_);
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

void BrowserViewController::bringMessagesToFront() {
  for (const auto& strip : {m_->chrome_.messageView, m_->chrome_.messageBottomView}) {
    if (!strip) continue;
    strip->removeFromSuperview();
    view()->addSubview(strip);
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
  if (auto* running = session()) running->escKeyTyped();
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
