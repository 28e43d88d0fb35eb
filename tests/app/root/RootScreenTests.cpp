// The root screen: sharing the page by mail in two phases, the file manager's tabs, the web
// pages screen and rotation.
#include "platform/services/MailComposeViewController.h"
#include "tests/app/root/ApplicationShellFixture.h"

namespace shelltests {
namespace {

// Drives the root screen mostly by posting the notifications its menus rely on, then reads which
// controller is presented or which view lies on top. Mail is switched on before each case and off
// after it, because that setting is static and would otherwise reach later cases. openSettings()
// needs launch() to have run, and puts the settings up so that a share has something to close
// first.
class RootScreenTest : public ApplicationShellTest {
 protected:
  void SetUp() override {
    ApplicationShellTest::SetUp();
    platform::MailComposeViewController::setCanSendMail(true);
  }
  void TearDown() override {
    platform::MailComposeViewController::setCanSendMail(false);
    ApplicationShellTest::TearDown();
  }

  void openSettings() {
    browser->displaySettingsButtonPressed();
    // A failed ASSERT in a helper returns from the helper only, so the calling case would carry
    // on.
    ASSERT_EQ(rootScreen->presentedViewController(),
              tandor::tandorViewController::settingsNavigationController().get());
  }
};

TEST_F(RootScreenTest, SharingByMailClosesTheSettingsThenOffersTheEscapedAddressAndDownloadLink) {
  launch();
  auto tab = browser->activeBrowserObject();
  ASSERT_TRUE(tab);
  // The quote and angle brackets would break out of the href attribute or form a tag if they
  // reached the HTML body unescaped.
  const std::string address = "http://quotes.test/a\"b<i>c";
  tab->updateLocationWithUrlAndTitle(address, std::string("Quotes"));
  browser->facebookAppController()->setDownloadlink("http://get.test/app?a=1&b=2");
  openSettings();

  platform::NotificationCenter::defaultCenter().post("shareLinkByMail");
  // The cast gives null for any other controller, so it also proves that the settings no longer
  // occupy the presented place.
  auto* composer = dynamic_cast<platform::MailComposeViewController*>(rootScreen->presentedViewController());
  ASSERT_TRUE(composer);
  const auto& message = composer->message();
  EXPECT_EQ(message.subject, "");
  EXPECT_TRUE(message.isHTML);
  const std::string escaped = "http://quotes.test/a&quot;b&lt;i&gt;c";
  // The address is escaped in both places, as link target and as visible text, and the "&" of the
  // download link becomes "&amp;".
  EXPECT_EQ(message.body,
            "<br/><br/>URL: <a href=\"" + escaped + "\">" + escaped +
                "</a><br/>Shared via <a href=\"http://get.test/app?a=1&amp;b=2\">Quillmere Vantor Browser </a>");

  // Counting starts once the composer is up, so the one redraw expected below comes from closing
  // it.
  int redraws = 0;
  auto token =
      platform::NotificationCenter::defaultCenter().addObserver("redrawScreen", [&](const auto&) { ++redraws; });
  composer->send();
  EXPECT_EQ(rootScreen->presentedViewController(), nullptr);
  EXPECT_EQ(redraws, 1);
}

TEST_F(RootScreenTest, WithoutMailTheAlertComesAndTheNextShareStartsAgain) {
  // Overrides the setting made in SetUp.
  platform::MailComposeViewController::setCanSendMail(false);
  launch();
  // The second pass proves that a failed share leaves no half-finished state behind: the settings
  // open again and the alert comes again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Without this, the second pass could find the first pass's alert and succeed on it.
    platform::AlertView::clearShownAlerts();
    openSettings();
    platform::NotificationCenter::defaultCenter().post("shareLinkByMail");
    // The settings are closed even though no composer can follow.
    EXPECT_EQ(rootScreen->presentedViewController(), nullptr) << attempt;
    auto alert = platform::AlertView::lastShownAlert();
    ASSERT_TRUE(alert) << attempt;
    EXPECT_EQ(alert->tag(), 999999);
    EXPECT_EQ(alert->title(), "Mail Error");
    EXPECT_EQ(alert->message(), "The email client on your device is not yet configured to send email.");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Dismiss");
    alert->answer(alert->cancelButtonIndex());
  }
}

TEST_F(RootScreenTest, TheFileManagerCoversTheScreenWithDownloadsThenDocuments) {
  launch();
  platform::NotificationCenter::defaultCenter().post("showDownloadManager");
  EXPECT_EQ(files->view()->superview(), rootScreen->view().get());
  // The last subview is drawn on top, so the file manager covers the browser.
  EXPECT_EQ(rootScreen->view()->subviews().back(), files->view());
  EXPECT_EQ(files->view()->frame().size.width, rootScreen->view()->bounds().size.width);
  EXPECT_EQ(files->view()->frame().size.height, rootScreen->view()->bounds().size.height);
  EXPECT_EQ(files->lastTabView(), tandor::FileManager::kTabDownloads);

  // Posted while the file manager is still up: it changes tab and stays on top without being
  // closed first.
  platform::NotificationCenter::defaultCenter().post("showFileManager");
  EXPECT_EQ(files->lastTabView(), tandor::FileManager::kTabDocuments);
  EXPECT_EQ(rootScreen->view()->subviews().back(), files->view());
}

TEST_F(RootScreenTest, TheWebPagesMenuOpensAndRotationReachesTheBrowser) {
  launch();
  platform::NotificationCenter::defaultCenter().post("showWebPageMenu");
  EXPECT_EQ(rootScreen->presentedViewController(), browser->simpleTableViewController().get());
  // Takes the pages screen away, so the rotation below meets the root screen with nothing
  // presented over it.
  rootScreen->dismissViewController(false);

  platform::Device::setOrientation(platform::DeviceOrientation::LandscapeLeft);
  platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
  // Only the root screen is told to rotate; the browser's new orientation and its landscape
  // geometry show that it passes the rotation on.
  ASSERT_TRUE(rootScreen->rotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft, 0));
  EXPECT_EQ(browser->interfaceOrientation(), platform::InterfaceOrientation::LandscapeLeft);
  EXPECT_FALSE(browser->geometry().portrait);
}

}  // namespace
}  // namespace shelltests
