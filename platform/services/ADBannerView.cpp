/*
 * Ties a banner to one ad request: create() builds the view and asks at once, and the service's
 * later answer resizes the view and goes to the delegate.
 */
#include "platform/services/ADBannerView.h"

#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

namespace platform {

bool ADBannerView::isAvailable() { return AdService::shared().isPlatformBannerAvailable(); }

std::shared_ptr<ADBannerView> ADBannerView::create(Rect frame) {
  if (!isAvailable()) return nullptr;
  auto banner = std::make_shared<ADBannerView>(frame);
  // Works only once make_shared has returned: weak_from_this() in load() is empty until a
  // shared_ptr owns the view.
  banner->load();
  return banner;
}

void ADBannerView::load() {
  std::weak_ptr<View> weak = weak_from_this();
  AdService::shared().request({AdBannerKind::Platform, {}, false}, [weak](const std::optional<AdError>& error) {
    auto self = std::static_pointer_cast<ADBannerView>(weak.lock());
    if (!self) return;
    // Sizing comes before the delegate check, so the view is resized even without a delegate.
    if (!error) {
      Size size{Screen::main().bounds().width(), Device::isPad() ? 66.0 : 50.0};
      self->setFrame(Rect(self->frame().origin, size));
    }
    if (!self->delegate_) return;
    if (error) {
      self->delegate_->bannerViewDidFailToReceiveAdWithError(*self, *error);
    } else {
      self->delegate_->bannerViewDidLoadAd(*self);
    }
  });
}

}  // namespace platform
