/*
 * Uploads a file through the served page itself, with a real web view in place of hand-written
 * requests. The view loads the folder page, a script fills the form and clicks its button, and the
 * test then checks the page that comes back, the stored file and the notifications. Page loads and
 * notifications arrive through the main run loop, so each step waits there before the next.
 */
#include "platform/web/WebView.h"
#include "tests/cloud/wifi/WifiTransferFixture.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingWebViewDelegate.h"

namespace tandor::testing {

// A browser on the computer: it loads the folder page, picks a file in the plain form and
// submits it with its button, as a person would.
TEST_F(WifiTransferTest, AFormSubmittedFromThePageStoresTheFileAndAnswersThePageAgain) {
  start();
  auto view = std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300});
  testsupport::RecordingWebViewDelegate delegate;
  view->setDelegate(&delegate);
  platform::URLRequest request;
  request.url = url("/");
  view->loadRequest(request);
  auto waitForFinishes = [&](int count) {
    return platform::RunLoop::main().runUntil([&] { return delegate.finishes >= count; }, testsupport::kPatience);
  };
  ASSERT_TRUE(waitForFinishes(1));
  EXPECT_EQ(view->title(), "Files");
  // A script cannot give a file input a path, but it can assign a file list built with
  // DataTransfer. The final 'sent' is returned only if no statement before it threw.
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString(
                "var t = new DataTransfer();"
                "t.items.add(new File(['hello from the page\\r\\n--boundary-like line\\r\\n'], 'note one.txt',"
                "  {type: 'text/plain'}));"
                "document.getElementById('file').files = t.files;"
                "document.getElementById('button').click(); 'sent'"),
            "sent");
  // The count includes the first load, so 2 means that the answer to the form has loaded.
  ASSERT_TRUE(waitForFinishes(2));
  EXPECT_EQ(view->title(), "Files");  // the folder's page again
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return std::find(posted.begin(), posted.end(), ListProviderUpdateNotification) != posted.end(); },
      testsupport::kPatience));
  EXPECT_EQ(read(documents / "Downloads" / "note one.txt"), "hello from the page\r\n--boundary-like line\r\n");
  EXPECT_FALSE(std::filesystem::exists(documents / "Downloads" / "button"));
  EXPECT_NE(std::find(posted.begin(), posted.end(), std::string(kNewFileUploadedNotification)), posted.end());
  // `delegate` is declared after `view` and so destroyed before it; the view must let go of it
  // first.
  view->setDelegate(nullptr);
}

}  // namespace tandor::testing
