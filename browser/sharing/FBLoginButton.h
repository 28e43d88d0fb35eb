#pragma once
// The sign-in button of the sharing screen: its pictures follow whether the user is signed in.
#include <string>

#include "platform/ui/Button.h"

namespace tandor {

class FBLoginButton : public platform::Button {
 public:
  FBLoginButton() : platform::Button(platform::ButtonType::Custom) {}

  bool isLoggedIn() const { return isLoggedIn_; }
  void setIsLoggedIn(bool loggedIn) { isLoggedIn_ = loggedIn; }
  std::string buttonImage() const;
  std::string buttonHighlightedImage() const;
  // Puts the pictures for the current state on the button.
  void updateImage();

 private:
  bool isLoggedIn_ = false;
};

}  // namespace tandor
