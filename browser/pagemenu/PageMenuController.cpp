/*
 * Turns a held finger into a menu: touches start and stop a timer, the timer posts the held point
 * as a notification, and its observer asks the page's script what lies there and opens an action
 * sheet. The addresses found and the list of actions are kept in members until a button is chosen,
 * when the index of the button picks the action. attach() has to come first, since it registers
 * the observer that the timer's notification needs. The same stream of touches also moves the
 * focus between visible tabs.
 */
#include "browser/pagemenu/PageMenuController.h"

#include <cmath>

#include "browser/pagetools/PageElements.h"
#include "browser/pagetools/PageToolScripts.h"
#include "common/CommonUtils.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"
#include "platform/net/Url.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

namespace tandor {

namespace {
constexpr double kHoldSeconds = 1.2;
// How far the finger may drift on either axis, in whole units after truncation: 8.9 still counts
// as 8 and keeps the hold, 9 ends it.
constexpr int kHoldSlack = 8;
// Marks the sheets opened here; the button handler ignores a sheet with another tag.
constexpr int kContextMenuTag = 10;
constexpr double kMarkerFadeSeconds = 0.4;
constexpr double kPictureTimeoutSeconds = 15;
constexpr const char* kTapAndHoldNotification = "TapAndHoldNotification";

// A key that is missing reads as 0.
double number(const platform::Dictionary& where, const char* key) {
  auto it = where.find(key);
  return it == where.end() ? 0 : it->second.doubleValue();
}

bool isHttpAddress(const std::string& address) {
  auto url = platform::Url::parse(address);
  return url && (url->scheme() == "http" || url->scheme() == "https");
}

// Null both when no window is key and when the key window is of a kind that intercepts no events,
// so callers check it.
platform::EventInterceptWindow* keyWindow() {
  return dynamic_cast<platform::EventInterceptWindow*>(platform::Application::shared().keyWindow());
}

// Anything that is no picture is left out, silently.
void savePictureBytes(const platform::Data& bytes) { platform::PhotoAlbum::writeImageToSavedPhotosAlbum(bytes); }
}  // namespace

PageMenuController::PageMenuController(BrowserModel& model, PageMenuView& view)
    : model_(model), tabs_(model.tabs()), view_(view) {}

// The fetch's callbacks use this object, so the fetch is cancelled before it goes. The window's
// delegate is cleared only while it is still this screen; one that was installed later is left
// alone.
PageMenuController::~PageMenuController() {
  if (pictureFetch_) pictureFetch_->cancel();
  auto* window = keyWindow();
  if (screen_ && window && window->eventInterceptDelegate() == screen_) window->setEventInterceptDelegate(nullptr);
}

void PageMenuController::attach(platform::EventInterceptDelegate& screen) {
  screen_ = &screen;
  // Answers whether there was a window to install into, which decides if the timer has to try
  // again. The second try is the last one.
  auto install = [this] {
    auto* window = keyWindow();
    if (window) window->setEventInterceptDelegate(screen_);
    return window != nullptr;
  };
  // Set up before the application's window became key: it is, once the run loop turns.
  if (!install()) attachTimer_.start(0, false, [install] { install(); });
  holdObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kTapAndHoldNotification, [this](const platform::Notification& n) { contextualMenuAction(n.userInfo); });
}

// Runs for every event passed in and does two separate jobs: it keeps the hold timer in step with
// the finger, then looks whether the touch moves the focus. The focus part runs even where no menu
// may open, so a streaming tab can lose the focus to another one.
void PageMenuController::interceptEvent(const platform::Event& event) {
  const auto& touches = event.allTouches;
  platform::View* touched = touches.empty() ? nullptr : touches.front()->view();
  auto active = tabs_.active();
  // A second finger, a streaming active tab or an open popover ends a hold that is already being
  // timed, and also keeps a new one from starting.
  if (touches.size() != 1 || (active && active->isFlashMode()) || view_.popoverShowing()) {
    contextualMenuTimer_.stop();
  } else {
    platform::View* screen = view_.screenView();
    const auto& touch = *touches.front();
    platform::Point location = touch.locationInView(screen);
    switch (touch.phase()) {
      case platform::TouchPhase::Began:
        contextualMenuTimer_.stop();
        if (touched && touched->isDescendantOfView(screen)) {
          // The place where the finger came down is kept: drift is measured from it, and the menu
          // later asks about this point, not about where the finger has moved to.
          tapLocation_ = location;
          contextualMenuTimer_.start(kHoldSeconds, false, [this] { tapAndHoldAction(); });
        }
        break;
      // Distance is taken from the start of the touch and not from the previous event, so a slow
      // drift adds up and ends the hold too.
      case platform::TouchPhase::Moved: {
        int dx = static_cast<int>(location.x - tapLocation_.x);
        int dy = static_cast<int>(location.y - tapLocation_.y);
        if (std::abs(dx) > kHoldSlack || std::abs(dy) > kHoldSlack) contextualMenuTimer_.stop();
        break;
      }
      case platform::TouchPhase::Ended:
      case platform::TouchPhase::Cancelled: contextualMenuTimer_.stop(); break;
      case platform::TouchPhase::Stationary: break;
    }
  }
  // Comes after the timer work on purpose: a touch that changes the focus must also stop the timer
  // that its own Began has just started, or the hold would open a menu.
  if (touched) focusTouchedTab(*touched);
}

// Finds the tab whose browser view holds the touched view; tabs without a browser view are passed
// over. A touch outside all of them, or in the tab that is already active, changes nothing.
void PageMenuController::focusTouchedTab(platform::View& touched) {
  std::shared_ptr<BrowserObject> focused;
  for (const auto& tab : tabs_.tabs()) {
    if (tab->browser() && touched.isDescendantOfView(tab->browser().get())) {
      focused = tab;
      break;
    }
  }
  auto active = tabs_.active();
  if (!focused || focused == active) return;
  // The active tab was read before activate() below, so this still is the tab that loses the
  // focus.
  if (!focused->isActiveView() && active) active->setIsActiveView(false);
  tabs_.activate(focused);
  focused->setIsActiveView(true);
  view_.dismissBookmarkList();
  flashFocusMarker(*focused);
  contextualMenuTimer_.stop();
}

// Dims the tab's area and names its mode for a moment. The tab must have a browser view, which is
// certain here because the caller found the tab through it.
void PageMenuController::flashFocusMarker(const BrowserObject& tab) {
  platform::Rect frame = tab.browser()->frame();
  auto dim = std::make_shared<platform::View>(frame);
  dim->setBackgroundColor(platform::Color::black());
  dim->setAlpha(0.5);
  dim->setUserInteractionEnabled(true);
  // Centred on the tab's frame by taking off half the label's 200 by 120: in a frame 400 wide that
  // starts at 0, the label starts at 200 - 100 = 100.
  auto label = std::make_shared<platform::Label>(
      platform::Rect(frame.minX() + frame.width() / 2 - 100, frame.minY() + frame.height() / 2 - 60, 200, 120));
  label->setFont(platform::Font::boldSystemFontOfSize(17));
  label->setTextColor(platform::Color::white());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setNumberOfLines(3);
  label->setLineBreakMode(platform::LineBreakMode::WordWrap);
  label->setBackgroundColor(platform::Color::gray(0, 0.7f));
  label->setText(platform::localized(tab.isFlashMode() ? "Active Streaming View" : "Active View"));
  platform::View* screen = view_.screenView();
  screen->addSubview(dim);
  screen->addSubview(label);
  // Only the dimming fades; the label stays in full until the end. The completion holds both
  // views, so they live until it takes them off the screen.
  platform::View::animate(
      kMarkerFadeSeconds, [&] { dim->setAlpha(0); },
      [dim, label](bool) {
        dim->removeFromSuperview();
        label->removeFromSuperview();
      });
}

// Turns the held point into the page's own. With top and offset both 60, a press at y 200 becomes
// 140, while one at y 40 lies on the bar and opens nothing. Without a bottom there is no lower
// limit, and without a page area the point is used as it is.
void PageMenuController::tapAndHoldAction() {
  contextualMenuTimer_.stop();
  double x = tapLocation_.x, y = tapLocation_.y;
  // Only a press on the page itself, between the bars.
  if (auto area = view_.pageArea()) {
    if (y < area->top || (area->bottom && y > *area->bottom)) return;
    y -= area->offset;
  }
  // "x" and "y" carry the point after the offset is taken off, "ox" and "oy" the point as it was
  // touched.
  platform::Dictionary where{{"x", platform::Value(x)},
                             {"y", platform::Value(y)},
                             {"ox", platform::Value(tapLocation_.x)},
                             {"oy", platform::Value(tapLocation_.y)}};
  // contextualMenuAction() gets this through the observer that attach() registered, not by a
  // direct call.
  platform::NotificationCenter::defaultCenter().post(kTapAndHoldNotification, this, std::move(where));
}

// The web view answers strings only: numbers are read through String().
platform::Size PageMenuController::windowSize() {
  auto tab = tabs_.active();
  auto* content = tab ? tab->content() : nullptr;
  // An empty size makes contextualMenuAction() fall back to a ratio of 1.
  if (!content) return {};
  return {static_cast<double>(
              platform::text::intValue(content->stringByEvaluatingJavaScriptFromString("String(window.innerWidth)"))),
          static_cast<double>(
              platform::text::intValue(content->stringByEvaluatingJavaScriptFromString("String(window.innerHeight)")))};
}

platform::Point PageMenuController::scrollOffset() {
  auto tab = tabs_.active();
  auto* content = tab ? tab->content() : nullptr;
  if (!content) return {};
  return {static_cast<double>(
              platform::text::intValue(content->stringByEvaluatingJavaScriptFromString("String(window.pageXOffset)"))),
          static_cast<double>(
              platform::text::intValue(content->stringByEvaluatingJavaScriptFromString("String(window.pageYOffset)")))};
}

// Scales the held point from the view's units to the page's, then looks for an element at it or
// close by. In a view 512 wide that shows a page 1024 wide the ratio is 2, so (100, 50) asks about
// (200, 100). The ratio of the widths serves both axes.
void PageMenuController::contextualMenuAction(const platform::Dictionary& where) {
  auto tab = tabs_.active();
  auto* content = tab ? tab->content() : nullptr;
  if (!content || !tab->browser()) return;
  double viewWidth = tab->browser()->frame().width();
  double pageWidth = windowSize().width;
  double ratio = viewWidth > 0 && pageWidth > 0 ? pageWidth / viewWidth : 1.0;
  platform::Point probe{number(where, "x") * ratio, number(where, "y") * ratio};
  contextualVideo_.clear();
  contextualAudio_.clear();
  contextualFlash_.clear();

  // Put in before each round of questions, because a page loaded since the last hold no longer has
  // what was injected earlier.
  content->stringByEvaluatingJavaScriptFromString(pageToolsScript());
  auto ask = [&](platform::Point p) {
    return content->stringByEvaluatingJavaScriptFromString(
        elementsAtPointScript(static_cast<int>(p.x), static_cast<int>(p.y)));
  };
  platform::Point last = probe;
  // A finger rarely lands exactly on a small link, so the points around are tried in turn until
  // one names an element. The exact point goes first and wins if it has one.
  if (!answerNamesElement(ask(probe))) {
    for (const auto& offset : neighbourhoodOffsets()) {
      last = {probe.x + offset.x, probe.y + offset.y};
      if (answerNamesElement(ask(last))) break;
    }
  }
  openContextualMenuAtOriginal(last, {number(where, "ox"), number(where, "oy")});
}

void PageMenuController::openContextualMenuAtOriginal(platform::Point point, platform::Point) {
  auto tab = tabs_.active();
  auto* content = tab ? tab->content() : nullptr;
  if (!content) return;
  content->stringByEvaluatingJavaScriptFromString(pageToolsScript());
  // The page is asked again for the chosen point, since the search before kept only the point and
  // not its answer.
  std::string answer = content->stringByEvaluatingJavaScriptFromString(
      elementsAtPointScript(static_cast<int>(point.x), static_cast<int>(point.y)));
  auto found = parsePageElements(answer);
  if (found.link) contextualLink_ = *found.link;
  if (found.image) contextualImg_ = *found.image;
  if (found.video) contextualVideo_ = *found.video;
  if (found.audio) contextualAudio_ = *found.audio;
  if (found.flash) contextualFlash_ = *found.flash;
  // A frame's address is loaded into the tab itself, and no menu opens.
  if (found.frame) {
    content->loadRequest(*found.frame);
    return;
  }
  auto sheet = std::make_shared<platform::ActionSheet>(std::nullopt, this);
  // Emptied and filled in the same loop that adds the buttons, so the button at index n always
  // belongs to the action at n. A button added elsewhere would shift the two apart.
  contextualAction_.clear();
  for (const auto& entry : contextMenuEntries(answer)) {
    sheet->addButtonWithTitle(platform::localized(entry.title));
    contextualAction_.push_back(entry.action);
  }
  sheet->setTag(kContextMenuTag);
  sheet->showInView(tab->browser().get());
}

// A negative index, another sheet's tag or an index past the list is ignored, so the lookup below
// stays within bounds.
void PageMenuController::actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex) {
  if (buttonIndex < 0 || sheet.tag() != kContextMenuTag ||
      static_cast<std::size_t>(buttonIndex) >= contextualAction_.size()) {
    return;
  }
  // A copy, which stays valid even if the work below leads to the list being filled anew.
  const std::string action = contextualAction_[static_cast<std::size_t>(buttonIndex)];
  auto tab = tabs_.active();
  // The payload is one address as text or, for a video in segments, a list of them; both travel
  // under the same key.
  auto post = [this](const char* name, platform::Value payload) {
    platform::NotificationCenter::defaultCenter().post(name, this, {{kDownloadObjectKey, std::move(payload)}});
  };
  // A media address without a scheme is completed from the page's own.
  auto completed = [&](std::string address, bool complete) {
    // One trailing percent sign is dropped, whether or not the address is to be completed.
    if (!address.empty() && address.back() == '%') address.pop_back();
    auto page = tab ? platform::Url::parse(tab->weburl()) : std::nullopt;
    if (complete && page && !address.starts_with("http"))
      address = page->scheme() + "://" + page->host() + "/" + address;
    return address;
  };
  if (action == kCancelAction) {
    sheet.dismissWithClickedButtonIndex(buttonIndex, true);
  } else if (action == kSaveBookmarkAction) {
    view_.addNewWebPageButtonPressed();
  } else if (action == kOpenLinkAction) {
    view_.addNewWebPage();
    // The active tab is read again because addNewWebPage() has just changed it; `tab` above still
    // holds the one where the link was pressed.
    if (auto opened = tabs_.active()) {
      if (auto* content = opened->content()) content->loadRequest(contextualLink_);
      opened->updateLocationWithUrlAndTitle(model_.homepageURL(), std::string(kLoadingTitle));
    }
  } else if (action == kSavePicturePhotoAlbumAction) {
    saveLinkToPhotoAlbum();
  } else if (action == kSaveContentAction) {
    post(kStartDownloadNotification, platform::Value(tab ? tab->weburl() : std::string()));
  } else if (action == kSavePictureAction) {
    post(kStartDownloadNotification, platform::Value(contextualImg_));
  } else if (action == kSaveLinkAction) {
    post(kStartDownloadNotification, platform::Value(contextualLink_));
  } else if (action == "SaveVideo") {
    std::string address = completed(contextualVideo_, true);
    // A playlist is split into its segments, which are posted as a list. When the address is no
    // playlist, or the parser gives nothing, the address itself is posted as a single media file.
    auto segments = address.find(".m3u8") != std::string::npos ? CommonUtils::m3u8FileParser(address) : std::nullopt;
    if (segments) {
      platform::Array list;
      for (auto& segment : *segments) list.emplace_back(segment);
      post(kStartDownloadNotification, platform::Value(std::move(list)));
    } else {
      post(kStartDownloadAudioVideoNotification, platform::Value(address));
    }
  } else if (action == "SaveAudio") {
    post(kStartDownloadAudioVideoNotification, platform::Value(completed(contextualAudio_, false)));
  } else if (action == "SaveFlash") {
    post(kStartDownloadAudioVideoNotification, platform::Value(completed(contextualFlash_, true)));
  }
}

void PageMenuController::saveLinkToPhotoAlbum() {
  // An inline picture carries its bytes in the address, so nothing is fetched: the text after
  // "base64,", 7 characters long, is decoded. One in another encoding, or one that does not
  // decode, saves nothing.
  if (contextualImg_.find("data:image") != std::string::npos) {
    auto at = contextualImg_.find("base64,");
    if (at == std::string::npos) return;
    contextualImg_ = contextualImg_.substr(at + 7);
    if (auto bytes = CommonUtils::decodeBase64WithString(contextualImg_)) savePictureBytes(*bytes);
    return;
  }
  // Only web addresses, fetched in the background: the screen stays live, and a local file is
  // never read into the album.
  if (!isHttpAddress(contextualImg_)) return;
  // One fetch at a time: a new picture drops the one still under way.
  if (pictureFetch_) pictureFetch_->cancel();
  platform::HttpRequest request;
  request.url = contextualImg_;
  request.timeoutSeconds = kPictureTimeoutSeconds;
  request.deadlineSeconds = platform::httpDeadline::kPicture;
  // Shared by the callbacks, which outlive this call: the data arrives in pieces and is joined
  // here until the fetch finishes.
  auto bytes = std::make_shared<std::string>();
  auto status = std::make_shared<long>(0);
  platform::HttpCallbacks callbacks;
  callbacks.onResponse = [status](const platform::HttpResponse& response) { *status = response.statusCode; };
  callbacks.onData = [bytes](std::string_view data) { bytes->append(data); };
  // Only a 2xx answer is saved, so the body of a 404 page never reaches the album. Letting go of
  // the task, here and on failure, is what ends pictureFetchPending().
  callbacks.onFinished = [this, bytes, status] {
    pictureFetch_.reset();
    if (*status >= 200 && *status < 300) savePictureBytes(platform::Data(bytes->begin(), bytes->end()));
  };
  callbacks.onFailed = [this](const platform::HttpError&) { pictureFetch_.reset(); };
  pictureFetch_ = platform::HttpClient::shared().start(std::move(request), std::move(callbacks));
}

}  // namespace tandor
