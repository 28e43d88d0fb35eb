/*
 * Shares a page or a screenshot through the platform's social session, and shows the sign-in state
 * with a label and a button. Loading the view creates the session object and makes it active.
 * openSession ends in sessionStateChanged, which announces an open session by notification and
 * does not post anything to the feed itself. publishURL builds a feed post from a tab, while
 * shareScreenShot goes through two timers to a capture and then an upload; both fill postParams_.
 * The callbacks hold the controller weakly, so an answer that arrives after its end does nothing.
 */
#include "browser/sharing/FacebookAppController.h"

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Window.h"

namespace tandor {
namespace {

constexpr const char* kFeedPath = "me/feed";
constexpr const char* kPhotosPath = "me/photos";
constexpr const char* kPleaseLogIn = "Please log in";
constexpr const char* kScreenshotName = "Social Games Screenshot";
constexpr double kPresentDelaySeconds = 1.0;

// A missing key gives an empty string, which callers cannot tell from an empty entry.
std::string sharingValue(const char* key) {
  const auto& table = platform::Bundle::resourceTable("Sharing");
  auto it = table.find(key);
  return it == table.end() ? std::string() : it->second.string();
}

// The content of the page's description meta element ("description" or "Description").
const std::string& metaDescriptionScript() {
  // The file is read once, on the first call. If that read fails, the empty script is kept for the
  // rest of the run.
  static const std::string script = [] {
    auto bytes = platform::readFile(platform::AppFolders::resourcePath("MetaDescription", "js"));
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }();
  return script;
}

}  // namespace

FacebookAppController::FacebookAppController() : downloadlink_(sharingValue("MakerSite")) {}

FacebookAppController::~FacebookAppController() = default;

std::string FacebookAppController::applicationId() { return sharingValue("ApplicationId"); }

std::weak_ptr<FacebookAppController> FacebookAppController::weakSelf() {
  // Works only while a shared_ptr owns the controller, so it must not be called from the
  // constructor.
  return std::static_pointer_cast<FacebookAppController>(shared_from_this());
}

void FacebookAppController::loadView() {
  auto view = std::make_shared<platform::View>(platform::Rect(0, 0, 400, 400));
  label_ = std::make_shared<platform::Label>(platform::Rect(20, 20, 360, 40));
  fbButton_ = std::make_shared<FBLoginButton>();
  fbButton_->setFrame(platform::Rect(100, 80, 200, 44));
  // The controller owns the button and the button owns this action, so a strong pointer here would
  // keep both alive for ever.
  std::weak_ptr<FacebookAppController> self = weakSelf();
  fbButton_->addTarget(platform::ControlEventTouchUpInside, [self](platform::Control&) {
    if (auto controller = self.lock()) controller->fbButtonClick();
  });
  view->addSubview(label_);
  view->addSubview(fbButton_);
  setView(view);
}

void FacebookAppController::viewDidLoad() {
  // Set again on each load because viewDidUnload clears it. The constructor's value serves calls
  // made before the view is loaded.
  downloadlink_ = sharingValue("MakerSite");
  downloadlinktext_ = "Download";
  view()->setFrame(platform::Rect(0, 0, 400, 400));
  // An existing session is kept when the view loads again; after viewDidUnload there is none and a
  // new one is made.
  if (!facebook_) {
    facebook_ = std::make_shared<platform::SocialSession>(applicationId(), std::vector<std::string>{}, "");
    platform::SocialSession::setActiveSession(facebook_);
  }
  label_->setText(platform::localized(kPleaseLogIn));
  fbButton_->setIsLoggedIn(false);
  fbButton_->updateImage();
}

void FacebookAppController::viewDidUnload() {
  // After these resets label_ and fbButton_ are null, which is why the methods that can run
  // without a view test them first.
  label_.reset();
  fbButton_.reset();
  downloadlink_.clear();
  downloadlinktext_.clear();
  postParams_.clear();
  facebook_.reset();
  screenShot_.reset();
}

void FacebookAppController::publishURL(const BrowserObject& tab) {
  std::string description;
  // In Flash mode the description stays empty. Otherwise it is the page's meta text, or the tab's
  // title when there is no content or the script returns nothing.
  if (!tab.isFlashMode()) {
    if (auto* content = tab.content())
      description = content->stringByEvaluatingJavaScriptFromString(metaDescriptionScript());
    if (description.empty()) description = tab.webtitle();
  }
  // Sent as JSON text, not as a nested value: the `actions` entry below is a string holding an
  // array with this one object, its `text` and its `href`.
  platform::Dictionary action{{"text", platform::Value(downloadlinktext_)}, {"href", platform::Value(downloadlink_)}};
  // One post, carrying the action link: a second post with only a prompt would show the
  // "posted" alert twice.
  postParams_ = {{"name", platform::Value(tab.webtitle())},
                 {"description", platform::Value(description)},
                 {"link", platform::Value(tab.weburl())},
                 {"caption", platform::Value(kShareCaption)},
                 {"actions", platform::Value(platform::Value(platform::Array{platform::Value(action)}).toJSON())}};
  publishPost(postParams_);
}

void FacebookAppController::openSession() {
  std::weak_ptr<FacebookAppController> self = weakSelf();
  platform::SocialSession::openActiveSessionWithReadPermissions(
      applicationId(), {}, true,
      [self](platform::SocialSession& session, platform::SocialSessionState state,
             const std::optional<platform::SocialError>& error) {
        if (auto controller = self.lock()) controller->sessionStateChanged(session, state, error);
      });
}

void FacebookAppController::sessionStateChanged(platform::SocialSession&, platform::SocialSessionState state,
                                                const std::optional<platform::SocialError>& error) {
  // An error, or a state other than Open, ends here without a message to the user.
  if (state != platform::SocialSessionState::Open || error) return;
  platform::NotificationCenter::defaultCenter().post(kPublishURLToFBNotification, this);
}

void FacebookAppController::publishPost(const platform::Dictionary& parameters) {
  std::weak_ptr<FacebookAppController> self = weakSelf();
  platform::SocialRequest::startWithGraphPath(
      platform::SocialSession::activeSession().get(), kFeedPath, parameters, "POST",
      [self](const platform::Value&, const std::optional<platform::SocialError>& error) {
        auto controller = self.lock();
        // A failed post is silent here and a successful one is reported, the reverse of
        // publishImage.
        if (!controller || error) return;
        auto alert = std::make_shared<platform::AlertView>(platform::localized(kFacebookMessageTitle),
                                                           platform::localized(kLinkPostedMessage), controller.get(),
                                                           platform::localized("Dismiss"));
        // Sets this alert apart from the untagged error alert of publishImage, which is given the
        // same controller.
        alert->setTag(kPostedAlertTag);
        alert->show();
      });
}

void FacebookAppController::publishImage(const platform::Dictionary& parameters) {
  std::weak_ptr<FacebookAppController> self = weakSelf();
  platform::SocialRequest::startWithGraphPath(
      platform::SocialSession::activeSession().get(), kPhotosPath, parameters, "POST",
      [self](const platform::Value&, const std::optional<platform::SocialError>& error) {
        auto controller = self.lock();
        // Success shows nothing; the alert appears only for an error.
        if (!controller || !error) return;
        std::string message = "error: domain = " + error->domain + ", code = " + std::to_string(error->code);
        auto alert =
            std::make_shared<platform::AlertView>("Result", message, controller.get(), platform::localized("OK!"));
        alert->show();
      });
}

void FacebookAppController::presentMessage() {
  std::string source;
  // The PNG bytes are copied unchanged into a string, which may therefore contain zero bytes and
  // is not text. With no screenshot the string stays empty.
  if (screenShot_) source.assign(screenShot_->begin(), screenShot_->end());
  postParams_ = {{"source", platform::Value(source)}, {"name", platform::Value(kScreenshotName)}};
  publishImage(postParams_);
}

void FacebookAppController::shareScreenShot() {
  std::weak_ptr<FacebookAppController> self = weakSelf();
  // Both timers are one-shot, and each looks the controller up again when it fires, so its end
  // between the two steps stops the rest.
  screenShotTimer_.start(kScreenShotDelaySeconds, false, [self] {
    auto controller = self.lock();
    if (!controller) return;
    controller->captureScreen();
    // Started only when captureScreen has returned, so the upload begins about a second after the
    // capture.
    controller->presentTimer_.start(kPresentDelaySeconds, false, [self] {
      if (auto later = self.lock()) later->presentMessage();
    });
  });
}

void FacebookAppController::captureScreen() {
  platform::Window* window = platform::Application::shared().keyWindow();
  platform::ScreenRenderer renderer(platform::Screen::main().bounds().size, 1.0);
  renderer.update(window);
  auto path = platform::AppFolders::temporary() / "screenshot.png";
  if (!renderer.writePNG(path)) return;
  // The bytes have to be in memory before the temporary file is removed below.
  screenShot_ = platform::readFile(path);
  std::error_code ec;
  // The error_code form does not throw, and a file that cannot be removed does not stop the
  // capture.
  std::filesystem::remove(path, ec);
  if (screenShot_) platform::PhotoAlbum::writeImageToSavedPhotosAlbum(*screenShot_);
}

void FacebookAppController::fbButtonClick() {
  // A click acts only while signed in. The session is closed first, if there still is one, and
  // fbDidLogout then resets the stored keys and the screen.
  if (fbButton_ && fbButton_->isLoggedIn()) {
    if (facebook_) facebook_->closeAndClearTokenInformation();
    fbDidLogout();
  }
}

void FacebookAppController::fbDidLogout() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.removeObjectForKey("FBAccessToken");
  defaults.removeObjectForKey("FBExpirationDate");
  if (label_) label_->setText(platform::localized(kPleaseLogIn));
  if (fbButton_) {
    fbButton_->setIsLoggedIn(false);
    fbButton_->updateImage();
  }
}

void FacebookAppController::requestDidLoad(const platform::Value& result) {
  // Points into `result` without copying. An array stands for its first element, so [{"name":
  // "A"}] is handled like {"name": "A"}; an empty array or a non-dictionary is ignored.
  const platform::Value* first = &result;
  if (result.isArray()) {
    if (result.array().empty()) return;
    first = &result.array().front();
  }
  if (!first->isDictionary()) return;
  auto& defaults = platform::UserDefaults::standard();
  // Each field is stored only if present, so a reply without "id" leaves the earlier id in place.
  if (const auto* name = first->find("name")) defaults.setObject(kFbNameKey, *name);
  if (const auto* id = first->find("id")) defaults.setObject(kFbIdKey, *id);
  defaults.synchronize();
}

void FacebookAppController::requestDidFailWithError(const platform::SocialError& error) {
  if (label_) label_->setText(error.localizedDescription);
}

}  // namespace tandor
