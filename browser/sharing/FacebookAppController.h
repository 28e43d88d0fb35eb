#pragma once
// Shares the active tab's page to the user's social-network feed: opens a session (with the
// service's sign-in page when needed) and posts the page's title, description and address with
// a fixed caption and the download link as action link. It also keeps the download link's
// address and text that the configuration profile supplies.
#include <memory>
#include <optional>
#include <string>

#include "browser/settings/SettingsNotifications.h"
#include "browser/sharing/FBLoginButton.h"
#include "browser/tabs/BrowserObject.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/Value.h"
#include "platform/services/SocialSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace tandor {

inline constexpr const char* kShareCaption = "Shared via Vantor Flash Browser";
inline constexpr const char* kFacebookMessageTitle = "Facebook Message";
inline constexpr const char* kLinkPostedMessage = "Your link was posted to Facebook.";
inline constexpr const char* kFbNameKey = "fbName";
inline constexpr const char* kFbIdKey = "fbid";
inline constexpr int kPostedAlertTag = 99999;
inline constexpr double kScreenShotDelaySeconds = 5.0;

class FacebookAppController : public platform::ViewController, public platform::AlertViewDelegate {
 public:
  FacebookAppController();
  ~FacebookAppController() override;

  // Posts the tab's page to the feed.
  void publishURL(const BrowserObject& tab);
  // Opens the service's active session (sign-in allowed); state changes reach
  // sessionStateChanged.
  void openSession();
  // An open session (513) without an error asks for the share again ("publishURLToFB").
  void sessionStateChanged(platform::SocialSession& session, platform::SocialSessionState state,
                           const std::optional<platform::SocialError>& error);
  void publishPost(const platform::Dictionary& parameters);
  void publishImage(const platform::Dictionary& parameters);
  void presentMessage();
  // After 5 s (on the run loop) takes a picture of the screen, saves it to the photo album and
  // posts it 1 s later.
  void shareScreenShot();
  void fbButtonClick();
  void fbDidLogout();
  // A user-information answer: its "name" and "id" go to the defaults.
  void requestDidLoad(const platform::Value& result);
  void requestDidFailWithError(const platform::SocialError& error);

  const std::shared_ptr<platform::SocialSession>& facebook() const { return facebook_; }
  const std::string& downloadlink() const { return downloadlink_; }
  void setDownloadlink(const std::string& link) { downloadlink_ = link; }
  const std::string& downloadlinktext() const { return downloadlinktext_; }
  void setDownloadlinktext(const std::string& text) { downloadlinktext_ = text; }
  const platform::Dictionary& postParams() const { return postParams_; }
  const std::optional<platform::Data>& screenShot() const { return screenShot_; }
  platform::Label* label() const { return label_.get(); }

  static std::string applicationId();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidUnload() override;

 private:
  void captureScreen();
  std::weak_ptr<FacebookAppController> weakSelf();

  std::shared_ptr<platform::Label> label_;
  std::shared_ptr<FBLoginButton> fbButton_;
  std::shared_ptr<platform::SocialSession> facebook_;
  std::string downloadlink_;
  std::string downloadlinktext_ = "Download";
  platform::Dictionary postParams_;
  std::optional<platform::Data> screenShot_;
  platform::TimerHandle screenShotTimer_;
  platform::TimerHandle presentTimer_;
};

}  // namespace tandor
