// The colour of the browser's bars and tab strip: the picker opened from the settings, the
// chosen colour stored (so that a restart keeps it) and applied at once.
#include "browser/BrowserViewControllerMembers.h"

#include "browser/settings/ArchivedColor.h"
#include "browser/settings/SettingsKeys.h"
#include "platform/foundation/UserDefaults.h"

namespace tandor {

namespace {
const platform::Rect kColorPickerFrame{150, 150, 350, 450};
}  // namespace

void BrowserViewController::selectColor() {
  if (!m_->settingsNavigationController_) return;
  auto picker = std::make_shared<ColorPickerViewController>();
  picker->view()->setFrame(kColorPickerFrame);
  picker->setDefaultsKey(QuilmBackgroundColor);
  picker->setDelegate(this);
  m_->settingsNavigationController_->pushViewController(picker, true);
}

void BrowserViewController::colorPickerViewControllerDidSelectColor(ColorPickerViewController& picker,
                                                                    const platform::Color& color) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setObject(QuilmBackgroundColor, platform::Value(archivedColor(color)));
  defaults.synchronize();
  m_->applyNavigationBarColor(color);
  // The tab strip and the add-tab button take the bars' colour when laid out.
  redrawCurrentView();
  picker.setDelegate(nullptr);
  if (m_->settingsNavigationController_) {
    m_->settingsNavigationController_->popToRootViewController(true);
    m_->presentingScreen().dismissViewController(true);
  }
}

void BrowserViewController::Members::applyNavigationBarColor(const platform::Color& color) {
  navigationBarColor_ = color;
  for (const auto& bar : {chrome_.navigationBar, chrome_.navigationBar2}) {
    if (!bar) continue;
    bar->setBackgroundColor(color);
    bar->setTintColor(color);
  }
}

}  // namespace tandor
