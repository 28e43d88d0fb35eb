#pragma once
// The view work that the browser screen's collaborators leave to the screen's views, each through
// a narrow interface of the collaborator's own: the find bar's place, the page tools' screens and
// pages, where the page menu finds the page, the address bar's lists, the session hand-over's
// overlays, pages and messages. It holds no state of its own; the views it acts on are the
// screen's, so that no collaborator holds the screen itself.
#include "browser/BrowserViewControllerMembers.h"

namespace tandor {

class BrowserViewController::ViewSide final : public BrowserViews {
 public:
  explicit ViewSide(BrowserViewController& screen) : screen_(screen) {}

  // The find bar.
  void showFindBar() override;
  void hideFindBar() override;
  void dismissBookmarkList() override;

  // The page tools.
  void dismissPresentedScreen() override;
  void dismissBrowserSettings() override { screen_.dismissBrowserSettings(); }
  int settingsFontSize() const override;
  platform::View* screenView() override { return screen_.view().get(); }
  platform::Rect pageSettingsButtonFrame() const override;
  void addNewWebPage() override { screen_.addNewWebPage(); }
  void redrawCurrentView() override { screen_.redrawCurrentView(); }
  LaunchPages launchPages() const override;

  // The page menu.
  bool popoverShowing() const override;
  std::optional<PageArea> pageArea() const override;
  void addNewWebPageButtonPressed() override { screen_.addNewWebPageButtonPressed(); }

  // The address bar.
  void placeSuggestionList() override { screen_.m_->placeSuggestionList(); }
  void showListOverScreen(std::shared_ptr<ListController> list) override;
  void closeFindBar() override;

  // The commands' view work.
  void displaySettingsButtonPressed() override { screen_.displaySettingsButtonPressed(); }
  void displayActiveWebPageButtonPressed(bool show) override { screen_.displayActiveWebPageButtonPressed(show); }
  void urlTogglePressed() override { screen_.urlTogglePressed(); }
  void fullScreenMode() override { screen_.fullScreenMode(); }
  void normalScreenMode() override { screen_.normalScreenMode(); }
  void keyboardToolbarButtonPressed() override { screen_.keyboardToolbarButtonPressed(); }
  int chosenMouseMode() const override { return screen_.m_->chrome_.mouseModeButton->selectedSegmentIndex(); }
  int showNextMouseMode() override { return screen_.m_->showNextMouseMode(); }

  // The session hand-over.
  void initBrowserObjectWithWebViewAndAlwaysReload(BrowserObject& tab, bool alwaysReload) override {
    screen_.initBrowserObjectWithWebViewAndAlwaysReload(tab, alwaysReload);
  }
  void redrawActiveMode() override { screen_.redrawViews(screen_.m_->activemode_); }
  int activemode() const override { return screen_.m_->activemode_; }
  void showGamingKeyboard() override { screen_.showGamingKeyboard(); }
  void showTouchMouseMode() override;
  void deactivateAds() override;
  int popupBlocker() const override { return screen_.m_->settings_->popupBlocker(); }
  void showMessage(const std::string& text) override { screen_.showMessage(text); }
  bool targetLoadRequestUrlTarget(platform::WebView* webView, const std::string& url,
                                  const std::string& target) override {
    return screen_.targetLoadRequestUrlTarget(webView, url, target);
  }

 private:
  BrowserViewController& screen_;
};

}  // namespace tandor
