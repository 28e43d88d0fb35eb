/*
 * Passes a tab's page operations to the platform web view, and turns the end of a scroll into a
 * notification telling whether the page rests at its top.
 */
#include "browser/tabs/UIWebViewBrowser.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace tandor {

UIWebViewBrowser::UIWebViewBrowser(platform::Rect frame) : WebView(frame) {
  if (auto agent = platform::UserDefaults::standard().stringForKey(kUserAgentDefaultsKey); agent && !agent->empty()) {
    setUserAgent(*agent);
  }
}

void UIWebViewBrowser::loadRequest(const std::string& url) {
  platform::URLRequest request;
  request.url = url;
  WebView::loadRequest(request);
}

void UIWebViewBrowser::reloadAddress(const std::string& url) {
  if (request().url == url && showsFormAnswer()) {
    WebView::reload();
  } else {
    loadRequest(url);
  }
}

void UIWebViewBrowser::scrollViewDidEndDraggingWillDecelerate(platform::ScrollView& scrollView, bool decelerate) {
  // A drag that goes on decelerating is not at rest yet; scrollViewDidEndDecelerating posts for it
  // once the movement ends.
  if (!decelerate) postRestNotification(scrollView);
  WebView::scrollViewDidEndDraggingWillDecelerate(scrollView, decelerate);
}

void UIWebViewBrowser::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  postRestNotification(scrollView);
  WebView::scrollViewDidEndDecelerating(scrollView);
}

void UIWebViewBrowser::postRestNotification(platform::ScrollView& scrollView) {
  // At the top the offset is minus the inset: with an inset of 64, offset -64 gives 0 and counts
  // as top, while -40 gives 24 and does not. The margin of one point absorbs fractional offsets.
  double top = scrollView.contentOffset().y + scrollView.contentInset().top;
  bool atTop = top > -1 && top < 1;
  platform::NotificationCenter::defaultCenter().post(
      atTop ? kShowIPhoneNavigationBarNotification : kHideIPhoneNavigationBarNotification, this);
}

}  // namespace tandor
