/*
 * Picks the button's pictures from the isLoggedIn_ flag, one for the normal state and one for the
 * pressed state. setIsLoggedIn changes the flag alone, so updateImage has to follow it before the
 * button looks different.
 */
#include "browser/sharing/FBLoginButton.h"

#include "platform/ui/Image.h"

namespace tandor {

std::string FBLoginButton::buttonImage() const {
  return isLoggedIn_ ? "FBConnect.bundle/images/LogoutNormal@2x.png" : "FBConnect.bundle/images/LoginNormal@2x.png";
}

std::string FBLoginButton::buttonHighlightedImage() const {
  return isLoggedIn_ ? "fb/FBConnect.bundle/images/LogoutPressed@2x.png"
                     : "fb/FBConnect.bundle/images/LoginPressed@2x.png";
}

void FBLoginButton::updateImage() {
  setImage(platform::Image::named(buttonImage()), platform::ControlStateNormal);
  setImage(platform::Image::named(buttonHighlightedImage()),
           platform::ControlStateHighlighted | platform::ControlStateSelected);
}

}  // namespace tandor
