/*
 * Passes a banner's ad unit and test flag to the ad service and hands the answer to whichever
 * delegate is set when it arrives.
 */
#include "platform/services/AdNetworkBannerView.h"

namespace platform {

void AdNetworkBannerView::loadRequest(const AdRequest& request) {
  // A weak pointer lets the banner go while the request is pending; a banner not owned by a
  // shared_ptr gets no answer.
  std::weak_ptr<View> weak = weak_from_this();
  AdService::shared().request({AdBannerKind::Network, adUnitID_, request.testing},
                              [weak](const std::optional<AdError>& error) {
                                auto self = std::static_pointer_cast<AdNetworkBannerView>(weak.lock());
                                if (!self || !self->delegate_) return;
                                if (error) {
                                  self->delegate_->adViewDidFailToReceiveAdWithError(*self, *error);
                                } else {
                                  self->delegate_->adViewDidReceiveAd(*self);
                                }
                              });
}

}  // namespace platform
