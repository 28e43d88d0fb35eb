#include "platform/web/WebView.h"

#include <strings.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cctype>
#include <cmath>
#include <map>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/AddressText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "platform/web/DesktopUserAgent.h"
#include "platform/web/DocumentResponse.h"
#include "platform/web/EngineAnswer.h"
#include "platform/web/HttpErrorPage.h"
#include "platform/web/OfferedDocuments.h"
#include "platform/web/PagePicture.h"
#include "platform/web/PermissionRequests.h"
#include "platform/web/ScriptCookieReport.h"
#include "platform/web/WebEngine.h"
#include "platform/web/devtools/DevToolsClient.h"
#include "platform/web/devtools/DevToolsMessage.h"

namespace platform {

using devtools::arrayMember;
using devtools::DevToolsMessage;
using devtools::flagMember;
using devtools::intMember;
using devtools::Json;
using devtools::objectMember;
using devtools::textMember;

namespace {

constexpr double kCommandTimeoutSeconds = 10.0;
// The longest a command that waits for its answer (a script, mostly) waits first for the
// view's page to be opened: a slow engine never holds the main thread for long.
constexpr double kTargetWaitSeconds = 2.0;
// The longest the history waits for the engine's answer to its read when asked about.
constexpr double kHistoryWaitSeconds = 2.0;
// The forms whose answers the view remembers, so as never to load those answers again by GET.
constexpr std::size_t kFormAnswersKept = 32;
constexpr const char* kSendFormAgainQuestion =
    "Send the form again? This page is the answer to a form; sending it again repeats what the form did.";
// The most pictures a second a shown page sends: as many as the window draws.
constexpr auto kPictureInterval = std::chrono::microseconds(1'000'000 / 30);
// A new document's pictures wait for its load to end, or this long after it came: pictures
// taken while a page loads cost the engine the time of the load (a page of several hundred KB
// loaded a quarter slower with them), while one that loads longer is seen as it builds up.
constexpr auto kPicturesDuringLoadDelay = std::chrono::milliseconds(1000);
// How often a page that is still loading is shown as it builds up: the engine captures and
// encodes a picture at each of its paints, and a page that paints all through a long load (one
// of many inner frames) would otherwise spend on its pictures as much as on the load itself.
constexpr auto kBuildingPictureInterval = std::chrono::milliseconds(500);
// The longest the picture of a page building up that stood still waits for its acknowledgement:
// one that paints again and again without a change is sent less and less often.
constexpr auto kLongestBuildingRest = std::chrono::milliseconds(2000);
// The height of a desktop browser's bars above its page: the page's window is that much taller.
constexpr long kWindowFrameHeight = 85;
// A page's dialog that comes this soon after its last one offers to stop the page's dialogs.
constexpr auto kDialogRepeatWindow = std::chrono::seconds(5);
constexpr const char* kScrollBinding = "tandorPageScroll";
constexpr const char* kLinkBinding = "tandorLinkClick";
constexpr const char* kWindowBinding = "tandorWindowOpen";
constexpr const char* kDownloadNameBinding = "tandorDownloadName";

// The engine's own fetch of a link that the page marked as a download: not a navigation, so the
// network domain never sees it and it has no network id. Nothing is asked or loaded for it.
bool isEngineDownload(const devtools::PausedRequest& paused) { return paused.networkId.empty(); }

// Installed in every new document of the main frame. It reports the page's scroll position and
// size (on scrolls, at a scroll's end, at load and on resizing). It hands link clicks to the web
// view before the engine starts navigating: while a navigation is under way the engine holds
// every script for the page, and the delegate must be able to run scripts in the page when it
// decides about a link. A link to a new window ("_blank") and window.open are only reported:
// the page opens no window. Clicks that the page itself handled, downloads, modified clicks,
// addresses that are not http(s) and jumps within the page are left to the engine; the name a
// download link gives its file is reported before the engine downloads it.
constexpr const char* kPageScript = R"JS((() => {
  if (window !== window.top) return;
  // The bindings may arrive after this script has run: they are looked up when used.
  const call = (name, data) => {
    const binding = globalThis[name];
    if (typeof binding === 'function') binding(JSON.stringify(data));
  };
  const report = (end) => {
    const root = document.documentElement;
    if (!root) return;
    call('tandorPageScroll', {x: scrollX, y: scrollY, width: root.scrollWidth, height: root.scrollHeight, end: end});
  };
  addEventListener('scroll', () => report(false), {passive: true});
  addEventListener('scrollend', () => report(true));
  // Once the load event is over: the size read forces a layout, which the load need not wait for.
  addEventListener('load', () => setTimeout(() => report(false)));
  addEventListener('resize', () => report(false));
  window.open = function (url) {
    let address = 'about:blank';
    try {
      if (url !== undefined && String(url) !== '') address = new URL(String(url), location.href).href;
    } catch (error) {
      address = String(url);
    }
    call('tandorWindowOpen', {url: address});
    return null;
  };
  addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
    const a = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!a) return;
    if (a.hasAttribute('download')) {
      // The engine downloads it; the name the page gives the file counts for a file of its own
      // origin, as in a desktop browser.
      try {
        const name = a.getAttribute('download');
        if (name && new URL(a.href).origin === location.origin) call('tandorDownloadName', {url: a.href, name: name});
      } catch (error) {}
      return;
    }
    const url = a.href;
    if (typeof url !== 'string') return;
    if ((a.getAttribute('target') || '').toLowerCase() === '_blank') {
      e.preventDefault();
      call('tandorWindowOpen', {url: url});
      return;
    }
    if (!/^https?:/i.test(url)) return;
    if (a.hash && url.split('#')[0] === location.href.split('#')[0]) return;
    if (typeof globalThis.tandorLinkClick !== 'function') return;
    e.preventDefault();
    call('tandorLinkClick', {url: url});
  });
})();)JS";

// The request the engine paused, as one that can be sent again (a form, its body included).
URLRequest requestOf(const devtools::PausedRequest& paused) {
  URLRequest form;
  form.url = form.mainDocumentURL = paused.request.url;
  form.method = paused.request.method;
  form.headers = paused.request.headers;
  form.body = paused.request.body;
  return form;
}

bool isHttp(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

// The address as the engine reports a request's: without its fragment.
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

}  // namespace

struct WebView::QueuedCommand {
  std::string method;
  devtools::Json params;
  devtools::Reply reply;
};

bool engineLoadsScheme(const std::string& url) {
  auto scheme = leadingScheme(url);
  if (!scheme) return true;
  return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data" || scheme == "blob" ||
         scheme == "file" || scheme == "javascript";
}

WebView::WebView(Rect frame) : View(frame), scrollView_(std::make_shared<ScrollView>(Rect{{0, 0}, frame.size})) {
  scrollView_->setDelegate(this);
  scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  addSubview(scrollView_);
  WebEngine::shared().addWebView(this);
  // Whatever shows, hides or moves the view, or changes the key window, changes what the screen
  // shows: the view looks again then, and costs nothing while nothing changes.
  screenWatch_ = screenChanges::watch([this] { watchScreen(); });
}

WebView::~WebView() {
  WebEngine::shared().removeWebView(this);
  // A dialog the page still waits for is answered Cancel, as the tab goes.
  dialog_.reset();
  screenWatch_.reset();
  screenCheck_.stop();
  ackPacing_.stop();
  pictureSettle_.stop();
  picturesDuringLoad_.stop();
  nextBuildingPicture_.stop();
  closeTarget();
  if (scrollView_->delegate() == this) scrollView_->setDelegate(nullptr);
}

// --- Target -------------------------------------------------------------------------------

bool WebView::ensureTarget() {
  WebEngine& engine = WebEngine::shared();
  bool current = generation_ == engine.generation() && engine.isRunning();
  if (current && (!sessionId_.empty() || targetOpening_)) return true;
  sessionId_.clear();
  targetId_.clear();
  devtools::DevToolsClient* client = engine.client();
  if (!client) return false;
  openTarget(*client);
  return true;
}

void WebView::openTarget(devtools::DevToolsClient& client, bool again) {
  targetOpening_ = true;
  pageSetUp_ = false;
  generation_ = WebEngine::shared().generation();
  if (!again) {
    ++targetOpenings_;
    openingStarted_ = Clock::now();
  }
  std::weak_ptr<bool> alive = alive_;
  auto stillWanted = [this, alive, opening = targetOpenings_] {
    return alive.lock() && targetOpening_ && opening == targetOpenings_;
  };
  openingDeadline_.start(kCommandTimeoutSeconds, false, [this] { openingOverdue(); });
  // A page that nobody wants any more by the time it is there (the view went, the engine
  // restarted) is closed again. The client runs its own replies, so it is still there.
  auto closeUnwanted = [&client](const std::string& targetId) {
    if (!targetId.empty()) client.send("Target.closeTarget", {{"targetId", targetId}});
  };
  targetCommand_ =
      client.send("Target.createTarget", {{"url", "about:blank"}}, {},
                  [this, &client, stillWanted, closeUnwanted](const DevToolsMessage& created) {
                    std::string targetId = created.error ? "" : textMember(created.result, "targetId");
                    if (!stillWanted()) return closeUnwanted(targetId);
                    if (created.error) {
                      logError("web view: cannot open a page: " + created.error->message);
                      return targetFailed();
                    }
                    targetCommand_ = client.send(
                        "Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {},
                        [this, &client, stillWanted, closeUnwanted, targetId](const DevToolsMessage& attached) {
                          if (!attached.error && stillWanted()) {
                            return targetAttached(client, targetId, textMember(attached.result, "sessionId"));
                          }
                          closeUnwanted(targetId);
                          if (attached.error && stillWanted()) {
                            logError("web view: cannot attach to its page: " + attached.error->message);
                            targetFailed();
                          }
                        });
                  });
}

void WebView::openingOverdue() {
  if (!targetOpening_) return;
  WebEngine& engine = WebEngine::shared();
  // A busy machine may open a page slowly: a living engine is asked once more (a dead one is
  // found out by the engine itself, a hung one by its liveness watch, which restarts it), and
  // then waited for while it answers, before the load fails.
  if (engine.isRunning() && !openingRetried_) {
    logWarning("web view: the engine is slow to open a page; asking again");
    openingRetried_ = true;
    if (devtools::DevToolsClient* again = engine.client()) return openTarget(*again, true);
  }
  if (engine.isRunning() && engine.isResponsive() && Clock::now() - openingStarted_ < engine.openingPatience()) {
    openingDeadline_.start(kCommandTimeoutSeconds, false, [this] { openingOverdue(); });
    return;
  }
  logError("web view: the engine did not open a page in time");
  targetFailed();
}

void WebView::targetAttached(devtools::DevToolsClient& client, const std::string& targetId,
                             const std::string& sessionId) {
  targetOpening_ = false;
  openingRetried_ = false;
  openingDeadline_.stop();
  engineFailure_.clear();
  targetId_ = targetId;
  sessionId_ = sessionId;
  std::weak_ptr<bool> alive = alive_;
  client.setEventHandler(sessionId_, [this, alive](const DevToolsMessage& event) {
    if (alive.lock()) onEvent(event);
  });
  // Commands of one session are handled in order: everything below is in place before the
  // commands given while the page was being opened, the first navigation among them.
  send("Page.enable");
  send("Network.enable");
  send("Runtime.enable");
  send("Runtime.addBinding", {{"name", kScrollBinding}});
  send("Runtime.addBinding", {{"name", kLinkBinding}});
  send("Runtime.addBinding", {{"name", kWindowBinding}});
  send("Runtime.addBinding", {{"name", kDownloadNameBinding}});
  send("Runtime.addBinding", {{"name", kScriptCookieBinding}});
  send("Page.addScriptToEvaluateOnNewDocument", {{"source", kPageScript}});
  send("Page.addScriptToEvaluateOnNewDocument", {{"source", kPermissionRequestsScript}});
  send("Page.addScriptToEvaluateOnNewDocument", {{"source", kScriptCookieReportScript}});
  send("Page.setInterceptFileChooserDialog", {{"enabled", true}});
  sendInterceptionPatterns();
  sendDeviceMetrics();
  streaming_ = false;
  endRest();
  // The engine numbers the picture streams of each page anew.
  droppedPictures_ = {};
  picturesPaused_ = false;
  onScreen_ = isOnScreen();
  updatePictureStream();
  watchScreen();
  sendUserAgent();
  windowId_ = 0;
  pageShown_ = true;
  client.send("Browser.getWindowForTarget", {{"targetId", targetId}}, {},
              [this, alive, session = sessionId](const DevToolsMessage& m) {
                if (!alive.lock() || session != sessionId_ || m.error) return;
                windowId_ = intMember(m.result, "windowId");
                sendWindowSize();
                updatePageVisibility();
              });
  // A new page's own process takes the commands above only once it runs, and a navigation sent
  // meanwhile may load its first document before that: the document would miss the page
  // script and the bindings, and its navigations would go unreported. The page is set up once
  // a command sent after them is answered; navigations wait for that. The target's blank page,
  // as it is then, is no page to go back to: the first load replaces it.
  std::string session = sessionId_;
  send("Runtime.evaluate", {{"expression", "0"}}, [this, alive, session](const DevToolsMessage&) {
    if (!alive.lock() || session != sessionId_) return;
    send("Page.getNavigationHistory", Json::object(), [this, alive, session](const DevToolsMessage& m) {
      if (!alive.lock() || session != sessionId_) return;
      Json entries = m.error ? Json::array() : arrayMember(m.result, "entries");
      blankEntryId_ = !entries.empty() && entries.front().is_object() ? intMember(entries.front(), "id", -1) : -1;
      pageSetUp_ = true;
      auto waiting = std::move(afterSetUp_);
      afterSetUp_.clear();
      for (auto& next : waiting) next();
    });
  });
  auto queued = std::move(queuedCommands_);
  queuedCommands_.clear();
  for (auto& command : queued) send(command.method, command.params, std::move(command.reply));
}

void WebView::targetFailed() {
  targetOpening_ = false;
  openingDeadline_.stop();
  queuedCommands_.clear();
  afterSetUp_.clear();
  // As on an engine that is not running: the load under way fails.
  if (load_.active) endLoad(engineStoppedError(load_.request.url));
}

void WebView::waitForTarget(double timeoutSeconds) {
  WebEngine& engine = WebEngine::shared();
  auto deadline = std::chrono::steady_clock::now() + seconds(timeoutSeconds);
  while (targetOpening_ && engine.isRunning() && generation_ == engine.generation()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return;
    long long command = targetCommand_;
    engine.client()->waitForAnswer(command, deadline - now);
    // The answer was not the client's to hand over (its transport had already closed).
    if (targetOpening_ && command == targetCommand_ && std::chrono::steady_clock::now() < deadline) targetFailed();
  }
}

void WebView::closeTarget() {
  // An opening under way is given up: its page is closed when it comes.
  ++targetOpenings_;
  targetOpening_ = false;
  openingDeadline_.stop();
  queuedCommands_.clear();
  afterSetUp_.clear();
  historyRead_.reset();
  if (sessionId_.empty()) return;
  WebEngine& engine = WebEngine::shared();
  if (engine.isRunning() && generation_ == engine.generation()) {
    devtools::DevToolsClient* client = engine.client();
    client->removeEventHandler(sessionId_);
    client->send("Target.closeTarget", {{"targetId", targetId_}});
  }
  sessionId_.clear();
  targetId_.clear();
}

void WebView::sendDeviceMetrics() {
  if (sessionId_.empty()) return;
  // The page's window is sized first: sized after the page's metrics, the engine sends its
  // pictures at the window's size again, which the view would draw squashed or stretched.
  sendWindowSize();
  Size size = bounds().size;
  // The page's screen is the device's, and never smaller than the page, as on a desktop.
  Size screen = Screen::main().bounds().size;
  long width = std::max(1L, std::lround(size.width));
  long height = std::max(1L, std::lround(size.height));
  long outerHeight = height + kWindowFrameHeight;
  send("Emulation.setDeviceMetricsOverride", {{"width", width},
                                              {"height", height},
                                              {"screenWidth", std::max(width, std::lround(screen.width))},
                                              {"screenHeight", std::max(outerHeight, std::lround(screen.height))},
                                              {"deviceScaleFactor", Screen::main().scale()},
                                              {"mobile", false}});
}

void WebView::sendWindowSize() {
  devtools::DevToolsClient* client = pageClient();
  // A minimised window keeps its size; it is sized again once shown.
  if (!client || windowId_ == 0 || !pageShown_) return;
  // The page's window holds the page and the browser's bars above it, as on a desktop, so that
  // outerWidth and outerHeight are never smaller than the page.
  long width = std::max(1L, std::lround(bounds().width()));
  long height = std::max(1L, std::lround(bounds().height())) + kWindowFrameHeight;
  client->send("Browser.setWindowBounds",
               {{"windowId", windowId_}, {"bounds", {{"width", width}, {"height", height}}}});
}

void WebView::pausePictures() {
  picturesPaused_ = true;
  updatePictureStream();
}

void WebView::resumePictures() {
  picturesPaused_ = false;
  updatePictureStream();
}

void WebView::updatePageVisibility() {
  devtools::DevToolsClient* client = pageClient();
  if (!client || windowId_ == 0 || pageShown_ == onScreen_) return;
  pageShown_ = onScreen_;
  client->send("Browser.setWindowBounds",
               {{"windowId", windowId_}, {"bounds", {{"windowState", pageShown_ ? "normal" : "minimized"}}}});
  sendWindowSize();
}

void WebView::updatePictureStream() {
  updatePageVisibility();
  bool wanted = onScreen_ && !picturesPaused_;
  if (wanted == streaming_ || (sessionId_.empty() && !targetOpening_)) return;
  streaming_ = wanted;
  // The engine sends a picture each time the page paints, the next one once this one is
  // acknowledged (after it was decoded), so a busy page never piles pictures up.
  if (wanted) {
    startPictureStream();
    // A stream started before the page first painted brings nothing until it paints; one that
    // stands still by then would never be shown: if no picture comes, the stream is asked anew.
    watchForDroppedPicture();
  } else {
    endRest();
    send("Page.stopScreencast");
  }
}

bool WebView::isOnScreen() const {
  Window* w = window();
  if (!w || w != Application::shared().keyWindow()) return false;
  for (const View* v = this; v; v = v->superview()) {
    if (v->isHidden() || v->alpha() <= 0) return false;
  }
  return true;
}

void WebView::watchScreen() {
  // A view without a page has nothing to show or hide; it looks once its page is opened.
  if (screenCheck_.isActive() || (sessionId_.empty() && !targetOpening_)) return;
  // On the next turn of the run loop: a view about to leave its superview tells of the change
  // before it leaves.
  screenCheck_.start(Duration::zero(), false, [this] { screenChecked(); });
}

void WebView::screenChecked() {
  bool shown = isOnScreen();
  if (shown != onScreen_) {
    onScreen_ = shown;
    if (shown) ++showings_;
    updatePictureStream();
  }
  // A hidden tab's dialog waits until its tab is shown; one that the person turned away from
  // (another tab, another screen) is answered Cancel.
  if (shown && pageDialog() && !dialog_->isShown()) showDialog();
  if (!shown && pageDialog() && dialog_->isShown()) dialog_->cancel();
}

void WebView::resumePicturesForInput(const std::string& method) {
  // Input while the next page loads changes the page being left as the person sees it, and
  // input to a page still building up is answered at the full rate.
  if (!method.starts_with("Input.")) return;
  slowPictures(false);
  resumePictures();
}

void WebView::sendInterceptionPatterns() {
  if (sessionId_.empty()) return;
  // Main documents are held twice: before they are sent (the navigation decision) and when their
  // answer is in (not shown as a page: the load is interrupted). With a URL cache every request
  // is, and the engine's own cache stands aside so that the URL cache sees every request.
  bool urlCache = WebEngine::shared().urlCache() != nullptr;
  send("Network.setCacheDisabled", {{"cacheDisabled", urlCache}});
  Json patterns = Json::array();
  if (urlCache) {
    patterns.push_back({{"urlPattern", "*"}, {"requestStage", "Request"}});
    patterns.push_back({{"urlPattern", "*"}, {"requestStage", "Response"}});
  } else {
    patterns.push_back({{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}});
    patterns.push_back({{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Response"}});
  }
  send("Fetch.enable", {{"patterns", patterns}, {"handleAuthRequests", true}});
}

void WebView::interceptionChanged() { sendInterceptionPatterns(); }

void WebView::defaultUserAgentKnown() {
  if (userAgent_.empty()) sendUserAgent();
}

void WebView::engineStopped() {
  forgetPage();
  if (load_.active) endLoad(engineStoppedError(load_.request.url));
}

void WebView::engineReplaced() {
  URLRequest current = load_.active ? load_.request : request_;
  forgetPage();
  if (!isHttp(current.url)) return;
  navigate(current, Approval{current, false, std::nullopt}, [this, url = current.url] {
    send("Page.navigate", {{"url", url}});
  });
}

void WebView::forgetPage() {
  forgetDialogs();
  dropNewDocumentHold();
  streaming_ = false;
  endRest();
  targetOpening_ = false;
  openingDeadline_.stop();
  queuedCommands_.clear();
  sessionId_.clear();
  targetId_.clear();
  afterSetUp_.clear();
  history_.clear();
  historyIndex_ = 0;
  historyRead_.reset();
  windowId_ = 0;
  pageShown_ = true;
  approval_.reset();
  overtakenRequests_.clear();
  revalidating_.clear();
}

devtools::DevToolsClient* WebView::pageClient() const {
  WebEngine& engine = WebEngine::shared();
  if (sessionId_.empty() || !engine.isRunning() || generation_ != engine.generation()) return nullptr;
  return engine.client();
}

DevToolsMessage WebView::call(const std::string& method, const Json& params, double timeoutSeconds,
                              const devtools::DevToolsClient::Urgency& engineWaitsFor) {
  resumePicturesForInput(method);
  waitForTarget(std::min(timeoutSeconds, kTargetWaitSeconds));
  devtools::DevToolsClient* client = pageClient();
  if (!client || !WebEngine::shared().isResponsive()) {
    DevToolsMessage none;
    const char* why = client           ? "the engine is not answering"
                      : targetOpening_ ? "the page is not open yet"
                                       : "the page is gone";
    none.error = devtools::DevToolsError{devtools::kErrorClosed, why};
    return none;
  }
  return client->sendAndWait(method, params, sessionId_, seconds(timeoutSeconds), engineWaitsFor);
}

void WebView::send(const std::string& method, const Json& params, devtools::DevToolsClient::Reply reply) {
  resumePicturesForInput(method);
  if (targetOpening_) {
    queuedCommands_.push_back({method, params, std::move(reply)});
    return;
  }
  if (devtools::DevToolsClient* client = pageClient()) client->send(method, params, sessionId_, std::move(reply));
}

void WebView::onEvent(const DevToolsMessage& event) {
  dispatchPageEvent(*this, event) || dispatchFetchEvent(*this, event) || dispatchNetworkEvent(*this, event) ||
      dispatchRuntimeEvent(*this, event);
}

// --- Loads --------------------------------------------------------------------------------

bool WebView::askDelegate(const URLRequest& request, NavigationType type) {
  URLRequest asked = request;
  if (asked.mainDocumentURL.empty()) asked.mainDocumentURL = asked.url;
  if (!asked.header("User-Agent")) {
    // The delegate sees the User-Agent that the request goes out with.
    std::string agent = effectiveUserAgent();
    if (!agent.empty()) asked.headers.emplace_back("User-Agent", agent);
  }
  return !delegate_ || delegate_->shouldStartLoadWithRequest(*this, asked, type);
}

void WebView::notify(DelegateCall call) {
  delegateCalls_.push_back(std::move(call));
  scheduleDelegateCalls();
}

void WebView::scheduleDelegateCalls() {
  if (delegateCallsScheduled_ || delegateCalls_.empty()) return;
  delegateCallsScheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  boost::asio::post(RunLoop::main().context(), [this, alive] {
    if (!alive.lock()) return;
    delegateCallsScheduled_ = false;
    deliverDelegateCalls();
  });
}

void WebView::deliverDelegateCalls() {
  std::weak_ptr<bool> alive = alive_;
  while (!delegateCalls_.empty()) {
    DelegateCall call = std::move(delegateCalls_.front());
    delegateCalls_.pop_front();
    if (delegate_) call(*delegate_, *this);
    if (!alive.lock()) return;  // the delegate let the view go
  }
}

void WebView::beginLoad(const URLRequest& request, bool engineStarted) {
  if (load_.active) endLoad(webError(kWebErrorCancelled, load_.request.url));
  load_ = Load{};
  load_.active = true;
  load_.engineStarted = engineStarted;
  load_.request = request;
  request_ = request;
  notify([](WebViewDelegate& d, WebView& v) { d.webViewDidStartLoad(v); });
}

void WebView::endLoad(std::optional<WebError> error) {
  if (!load_.active) return;
  load_.active = false;
  approval_.reset();
  // The new document's pictures begin with the load's end; a load that ends without a new
  // document (stopped, failed, a download) shows the old page.
  endNewDocumentHold();
  resumePictures();
  if (!sessionId_.empty()) {
    // The entry a form's answer came to is marked as such: it is never loaded again by GET.
    refreshHistory(error ? std::nullopt : load_.form);
    // A new document may have set cookies: the engine's are read. A load that ended before one
    // came (stopped, failed, cancelled by the next or by the quit) brought none but those of its
    // answers' headers, which the engine reports as they come; a read for it would only queue
    // behind the store's pushes (seconds of them in a flood) and hold the quit.
    if (!error || load_.committed) WebEngine::shared().pullCookies();
    // A new document reports its scroll position and size itself once loaded; a load that
    // brought none (stopped, failed) is asked.
    if (!load_.pageReported && (error || !load_.committed)) refreshScrollMetrics();
  }
  if (error && load_.backToFormAnswer && error->code != kWebErrorCancelled) {
    // The engine keeps no answer for the form (nothing in its cache): the form is sent again
    // only if the person says so; else the step fails as it did.
    URLRequest form = *load_.form;
    askToSendFormAgain(
        form, [this, form] { loadRequest(form); },
        [this, failed = *error] {
          notify([failed](WebViewDelegate& d, WebView& v) { d.webViewDidFailLoadWithError(v, failed); });
        });
    return;
  }
  if (error) {
    notify([error = *error](WebViewDelegate& d, WebView& v) { d.webViewDidFailLoadWithError(v, error); });
  } else {
    notify([](WebViewDelegate& d, WebView& v) { d.webViewDidFinishLoad(v); });
  }
}

void WebView::navigate(const URLRequest& request, Approval approval, const std::function<void()>& command) {
  // The page's dialog is answered before the navigation goes out: a navigation sent while the
  // page waits for the person would never commit.
  if (dialog_) dialog_->cancel();
  if (approval_ && approval_->sent) overtakenRequests_.push_back(withoutFragment(approval_->request.url));
  beginLoad(request, false);
  // A load may wait (for the engine, for the cookies) longer than a newer one asked later: only
  // the newest is sent to the page, so the last load asked for is the one that shows.
  navigateWhenEngineRuns(std::move(approval), command, ++navigations_);
}

void WebView::navigateWhenEngineRuns(Approval approval, const std::function<void()>& command, int navigation) {
  if (!ensureTarget()) {
    // The engine pauses between quick failures: the load waits for its next start.
    std::weak_ptr<bool> alive = alive_;
    bool waits = WebEngine::shared().afterRestartPause([this, alive, approval, command, navigation] {
      if (alive.lock() && navigation == navigations_ && load_.active)
        navigateWhenEngineRuns(approval, command, navigation);
    });
    if (!waits) endLoad(engineStoppedError(load_.request.url));
    return;
  }
  approval_ = std::move(approval);
  std::weak_ptr<bool> alive = alive_;
  int generation = generation_;
  auto sendToPage = [this, alive, generation, navigation, command] {
    if (!alive.lock() || generation != generation_ || navigation != navigations_ || sessionId_.empty()) return;
    // Until the new document is in, a paint shows the page being left: its pictures would be
    // encoded, sent and decoded only to be replaced, at the cost of the load. The document
    // being left holds them no longer: the new one's will.
    pausePictures();
    dropNewDocumentHold();
    if (approval_) approval_->sent = true;
    command();
  };
  // The store's news goes to the engine now, but only the page's request waits for it (where it
  // is held for the navigation decision): the engine meanwhile gets the page under way, which a
  // full store would otherwise delay by as long as the engine takes to read it in.
  WebEngine::shared().pushCookies({});
  if (pageSetUp_) {
    sendToPage();
  } else {
    afterSetUp_.push_back(sendToPage);
  }
}

void WebView::loadRequest(const URLRequest& request) {
  if (!askDelegate(request, NavigationType::Other)) return;
  URLRequest r = request;
  if (r.mainDocumentURL.empty()) r.mainDocumentURL = r.url;
  bool overrides = r.method != "GET" || !r.body.empty() || !r.headers.empty();
  navigate(r, Approval{r, overrides, std::nullopt}, [this, url = r.url] {
    // The answer may come after the view is gone (its reply is still queued on the run loop).
    std::weak_ptr<bool> alive = alive_;
    send("Page.navigate", {{"url", url}}, [this, alive, url](const DevToolsMessage& m) {
      if (!alive.lock()) return;
      // An address the engine cannot even begin to load fails here; network errors come later.
      if (m.error && load_.active && load_.request.url == url) endLoad(webError(kWebErrorCannotShowURL, url));
    });
  });
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  URLRequest r;
  r.url = isHttp(baseURL) ? baseURL : "about:blank";
  r.mainDocumentURL = r.url;
  if (!askDelegate(r, NavigationType::Other)) return;
  // A page of its own (an error page, mostly) waits for an engine that pauses between restarts,
  // as any load does. Once the engine starts no more, the view shows the engine's failure itself
  // and the load ends as one that shows no page: ended as a failure to show, the delegate would
  // answer it with another page of its own, without end.
  if (!isHttp(r.url) && WebEngine::shared().startsNoMore()) {
    // At the quit this is expected and not worth a line after the program's last one.
    if (!WebEngine::shared().hasShutDown()) logWarning("web view: no engine to show a page of its own");
    engineFailure_ = engineStoppedError(r.url).description;
    setNeedsDisplay();
    beginLoad(r, false);
    endLoad(WebError{kWebErrorFrameLoadInterrupted, engineFailure_, r.url});
    return;
  }
  if (isHttp(r.url)) {
    // The page gets the base address as its own: the engine asks for it and is answered with
    // the HTML, so relative addresses and the origin are those of the base.
    navigate(r, Approval{r, false, html}, [this, url = r.url] { send("Page.navigate", {{"url", url}}); });
    return;
  }
  navigate(r, Approval{r, false, std::nullopt}, [this] { send("Page.navigate", {{"url", "about:blank"}}); });
  load_.documentContent = html;
}

void WebView::reload() {
  if (request_.url.empty()) return;
  URLRequest r = request_;
  auto reloadPage = [this, r] {
    if (!askDelegate(r, NavigationType::Other)) return;
    navigate(r, Approval{r, false, std::nullopt}, [this] { send("Page.reload"); });
  };
  if (showsFormAnswer()) {
    askToSendFormAgain(r, reloadPage, {});
    return;
  }
  reloadPage();
}

bool WebView::showsFormAnswer() const {
  settleHistory();
  return !sessionId_.empty() && historyIndex_ < static_cast<int>(history_.size()) &&
         formAnswers_.count(history_[static_cast<std::size_t>(historyIndex_)].id) > 0;
}

std::optional<WebView::HistoryEntry> WebView::formAnswerEntry(const std::string& url) const {
  settleHistory();
  std::optional<HistoryEntry> nearest;
  int distance = 0;
  for (int i = 0; i < static_cast<int>(history_.size()); ++i) {
    const HistoryEntry& entry = history_[static_cast<std::size_t>(i)];
    if (entry.url != url || !formAnswers_.count(entry.id)) continue;
    if (!nearest || std::abs(i - historyIndex_) < distance) {
      nearest = entry;
      distance = std::abs(i - historyIndex_);
    }
  }
  return nearest;
}

void WebView::loadHistoryAddress(const std::string& url) {
  auto entry = sessionId_.empty() ? std::nullopt : formAnswerEntry(url);
  if (!entry) {
    URLRequest r;
    r.url = url;
    loadRequest(r);
    return;
  }
  // The entry shown now (known once no load is under way): going there is loading it again,
  // which sends the form again.
  if (!load_.active && entry->id == history_[static_cast<std::size_t>(historyIndex_)].id) {
    reload();
    return;
  }
  URLRequest r;
  r.url = r.mainDocumentURL = url;
  if (!askDelegate(r, NavigationType::Other)) return;
  URLRequest form = formAnswers_.at(entry->id);
  navigate(r, Approval{r, false, std::nullopt}, [this, id = entry->id] {
    send("Page.navigateToHistoryEntry", {{"entryId", id}});
  });
  load_.form = std::move(form);
  load_.backToFormAnswer = true;
}

void WebView::askToSendFormAgain(const URLRequest& form, std::function<void()> sendForm,
                                 std::function<void()> declined) {
  if (dialog_) dialog_->cancel();
  std::weak_ptr<bool> alive = alive_;
  dialog_ = std::make_unique<PageDialog>(
      PageDialogRequest{kFormResendDialog, localized(kSendFormAgainQuestion), "", form.url, false},
      [alive, sendForm = std::move(sendForm), declined = std::move(declined)](const PageDialogAnswer& answer) {
        if (!alive.lock()) return;
        if (answer.accept) {
          sendForm();
        } else if (declined) {
          declined();
        }
      });
  if (isOnScreen()) dialog_->showIn(*this);
}

void WebView::stopLoading() {
  if (!load_.active) return;
  send("Page.stopLoading");
  endLoad(webError(kWebErrorCancelled, load_.request.url));
}

bool WebView::canGoBack() const {
  settleHistory();
  return !sessionId_.empty() && historyIndex_ > 0 &&
         history_[static_cast<std::size_t>(historyIndex_ - 1)].id != blankEntryId_;
}

bool WebView::canGoForward() const {
  settleHistory();
  return !sessionId_.empty() && historyIndex_ + 1 < static_cast<int>(history_.size());
}

void WebView::goBack() {
  if (!canGoBack()) return;
  HistoryEntry entry = history_[static_cast<std::size_t>(historyIndex_ - 1)];
  URLRequest r;
  r.url = r.mainDocumentURL = entry.url;
  if (!askDelegate(r, NavigationType::Other)) return;
  navigate(r, Approval{r, false, std::nullopt}, [this, id = entry.id] {
    send("Page.navigateToHistoryEntry", {{"entryId", id}});
  });
}

void WebView::goForward() {
  if (!canGoForward()) return;
  HistoryEntry entry = history_[static_cast<std::size_t>(historyIndex_ + 1)];
  URLRequest r;
  r.url = r.mainDocumentURL = entry.url;
  if (!askDelegate(r, NavigationType::Other)) return;
  navigate(r, Approval{r, false, std::nullopt}, [this, id = entry.id] {
    send("Page.navigateToHistoryEntry", {{"entryId", id}});
  });
}

void WebView::refreshHistory(std::optional<URLRequest> formAnswered) {
  devtools::DevToolsClient* client = pageClient();
  if (!client) return;
  std::weak_ptr<bool> alive = alive_;
  std::string session = sessionId_;
  int read = ++historyReads_;
  auto answered = [this, alive, session, read, formAnswered = std::move(formAnswered)](const DevToolsMessage& m) {
    // Only the newest read counts: an older answer handed over after it is out of date, and a
    // read of a page that has gone was given up when it went.
    if (!alive.lock() || session != sessionId_ || read != historyReads_ || !historyRead_) return;
    historyRead_.reset();
    if (m.error) return;
    history_.clear();
    for (const auto& e : arrayMember(m.result, "entries")) {
      history_.push_back({intMember(e, "id"), textMember(e, "url")});
    }
    int last = std::max(0, static_cast<int>(history_.size()) - 1);
    historyIndex_ = std::clamp(intMember(m.result, "currentIndex"), 0, last);
    if (formAnswered && !history_.empty()) {
      // A few forms' answers are kept; the oldest entries' go first.
      if (formAnswers_.size() >= kFormAnswersKept) formAnswers_.erase(formAnswers_.begin());
      formAnswers_[history_[static_cast<std::size_t>(historyIndex_)].id] = *formAnswered;
    }
  };
  historyRead_ = client->send("Page.getNavigationHistory", Json::object(), sessionId_, answered);
}

void WebView::settleHistory() const {
  if (!historyRead_) return;
  devtools::DevToolsClient* client = pageClient();
  if (!client || !WebEngine::shared().isResponsive()) return;
  // The answer goes to the read's reply, which takes it into the history.
  client->waitForAnswer(*historyRead_, seconds(kHistoryWaitSeconds));
}

// --- Page events --------------------------------------------------------------------------

void WebView::frameRequestedNavigation(const devtools::RequestedNavigation& navigation) {
  if (!isMainFrame(navigation.frameId)) return;
  if (navigation.disposition == "download" && isHttp(navigation.url)) {
    // A link the page marked as a download: the intake takes it as any other download.
    notify([download = PageDownload{navigation.url, takeDownloadName(navigation.url).value_or(""), nullptr}](
               WebViewDelegate& d, WebView& v) { d.webViewDidReceiveDownload(v, download); });
    return;
  }
  if (navigation.disposition != "currentTab") return;
  NavigationType type = navigation.reason == "anchorClick" ? NavigationType::LinkClicked : NavigationType::Other;
  if (!engineLoadsScheme(navigation.url)) {
    // The engine cannot load it (mail, store links, the product's own scheme): the delegate
    // decides, and an allowed address fails as one that cannot be shown.
    URLRequest r;
    r.url = r.mainDocumentURL = navigation.url;
    if (askDelegate(r, type)) {
      notify([error = webError(kWebErrorCannotShowURL, navigation.url)](WebViewDelegate& d, WebView& v) {
        d.webViewDidFailLoadWithError(v, error);
      });
    }
    return;
  }
  if (requestedNavigations_.size() > 32) requestedNavigations_.clear();
  requestedNavigations_[navigation.url] = type;
}

void WebView::frameStartedLoading(const std::string& frameId) {
  if (isMainFrame(frameId) && load_.active) load_.engineStarted = true;
}

void WebView::frameStoppedLoading(const std::string& frameId) {
  if (!isMainFrame(frameId) || !load_.active || !load_.engineStarted) return;
  if (load_.documentContent) {
    std::string html = std::move(*load_.documentContent);
    load_.documentContent.reset();
    std::weak_ptr<bool> alive = alive_;
    send("Page.setDocumentContent", {{"frameId", targetId_}, {"html", html}}, [this, alive](const DevToolsMessage& m) {
      if (!alive.lock()) return;
      if (m.error) {
        endLoad(webError(kWebErrorUnknown, load_.request.url));
        return;
      }
      // Writing the document took the page script's listeners with it, and the blank page's
      // report and pictures are out of date.
      ++documents_;
      send("Runtime.evaluate", {{"expression", kPageScript}});
      // The written document's load event has passed: its size is asked for.
      load_.pageReported = load_.committed = false;
      endLoad(std::nullopt);
    });
    return;
  }
  endLoad(load_.error);
}

void WebView::frameNavigated(const devtools::NavigatedFrame& frame) {
  if (!isMainFrame(frame.id) || !frame.parentId.empty()) return;
  // A new document: its dialogs are its own, shown again.
  forgetDialogs();
  ++documents_;
  if (load_.active) load_.committed = true;
  std::string url = frame.unreachableUrl.empty() ? frame.url : frame.unreachableUrl;
  if (url != request_.url) {
    request_ = URLRequest{};
    request_.url = request_.mainDocumentURL = url;
  }
}

void WebView::windowOpen(const std::string& url) {
  URLRequest r;
  r.url = url;
  r.mainDocumentURL = request_.url;
  r.opensNewWindow = true;
  askDelegate(r, NavigationType::Other);
}

void WebView::loadingFailed(const devtools::LoadingFailure& failure) {
  if (!load_.active || failure.requestId != load_.networkId || load_.error) return;
  load_.error = webErrorForNetError(failure.errorText, load_.request.url);
}

void WebView::cookiesReceived() { WebEngine::shared().pullCookies(); }

void WebView::cookiesSent(const std::vector<Json>& cookies) {
  std::vector<Cookie> sent;
  sent.reserve(cookies.size());
  for (const auto& c : cookies) sent.push_back(cookieFromEngine(c));
  WebEngine::shared().cookiesSent(sent);
}

void WebView::executionContextCreated(const std::string& frameId) {
  // The new document's first script context: its paints are what the view is to show. (Not the
  // commit's report, Page.frameNavigated: a stream started then was seen to bring no picture of
  // the new document at all.)
  if (!isMainFrame(frameId)) return;
  // While the view's load runs, they are held until it ends, or a second at most: pictures
  // taken while a page loads slow the load down.
  newDocumentHeld_ = true;
  if (!load_.active) return endNewDocumentHold();
  std::weak_ptr<bool> alive = alive_;
  picturesDuringLoad_.start(kPicturesDuringLoadDelay, false, [this, alive] {
    // The page is seen building up, a few pictures a second, until its load ends.
    if (alive.lock()) endNewDocumentHold(load_.active);
  });
}

void WebView::endNewDocumentHold(bool buildingUp) {
  picturesDuringLoad_.stop();
  // Paced before the stream starts: its first picture is waited for as long as one of a page
  // building up, and not asked for a second time while the engine is still busy with the load.
  slowPictures(buildingUp);
  if (!std::exchange(newDocumentHeld_, false)) return;
  // A stream started anew while the engine went from one document to the next by the page's
  // own navigation (a script's, as after its dialog was answered) brings no picture of the new
  // document: one that already runs is asked anew when none comes.
  const bool streaming = streaming_;
  resumePictures();
  if (streaming) watchForDroppedPicture();
}

void WebView::dropNewDocumentHold() {
  picturesDuringLoad_.stop();
  newDocumentHeld_ = false;
  slowPictures(false);
}

void WebView::slowPictures(bool slowed) {
  if (std::exchange(picturesSlowed_, slowed) == slowed) return;
  lastBuildingPicture_.reset();
  buildingRest_ = kBuildingPictureInterval;
  // A stream that rests between pictures runs in full again.
  if (endRest() && streaming_) {
    startPictureStream();
    watchForDroppedPicture();
  }
  // Acknowledgements already waiting go at the new pace.
  if (!acksDue_.empty()) scheduleAcknowledgements();
  // A paint the engine left out while the pictures were slowed is asked for now.
  if (!slowed && streaming_ && droppedPictures_.mayHaveDropped()) watchForDroppedPicture();
}

void WebView::bindingCalled(const std::string& name, const std::string& payload) {
  Json report = Json::parse(payload, nullptr, false);
  if (!report.is_object()) return;
  if (name == kLinkBinding) {
    linkClicked(textMember(report, "url"));
    return;
  }
  if (name == kWindowBinding) {
    windowOpen(textMember(report, "url"));
    return;
  }
  if (name == kScriptCookieBinding) {
    WebEngine::shared().pullCookies();
    return;
  }
  if (name == kDownloadNameBinding) {
    if (downloadNames_.size() > 32) downloadNames_.clear();  // links that were never downloaded
    if (auto plain = plainFileName(textMember(report, "name"))) downloadNames_[textMember(report, "url")] = *plain;
    return;
  }
  if (name == kScrollBinding) {
    if (load_.active) load_.pageReported = true;
    applyPageScroll(report);
  }
}

void WebView::screencastFrame(const devtools::ScreencastFrame& frame) {
  ++picturesReceived_;
  // A picture of a stream stopped since a newer one's picture came is out of date.
  bool current = droppedPictures_.received(frame.sessionId, Clock::now());
  if (current && picturesSlowed_ && streaming_ && !streamResting_) restBetweenPictures(frame.data);
  std::weak_ptr<bool> alive = alive_;
  std::string sessionId = sessionId_;
  // A picture that comes once the view has left the screen, though the engine may not know it
  // yet, is not shown: it is the page as it is being hidden (the engine sends a blank one as it
  // hides the page), and the person is to find the page as it was last seen. So is one that
  // comes while the view is off screen and is decoded after it came back.
  bool shown = current && isOnScreen();
  int showing = showings_;
  int document = documents_;
  WebEngine::shared().decodePicture(
      frame.data, [this, alive, sessionId, shown, showing, document, ack = frame.sessionId](RGBAImage picture) {
        if (!alive.lock()) return;
        if (!picture.isEmpty() && shown && showing == showings_ && isOnScreen()) {
          pagePicture_ = std::move(picture);
          pictureDocument_ = document;
          setNeedsDisplay();
        }
        // A stream stopped since needs no acknowledgement.
        if (sessionId == sessionId_ && !streamResting_) acknowledgePicture(ack);
      });
}

void WebView::acknowledgePicture(int ack) {
  acksDue_.push_back(ack);
  // A second picture decoded while the first one's acknowledgement waits joins it: replacing it
  // would leave a picture unacknowledged for good, and two such stop the stream.
  if (acksDue_.size() > 1) return;
  scheduleAcknowledgements();
}

void WebView::scheduleAcknowledgements() {
  auto due = lastAck_ + (picturesSlowed_ ? buildingRest_ : kPictureInterval);
  if (Clock::now() >= due) {
    sendPictureAcknowledgements();
    return;
  }
  std::string sessionId = sessionId_;
  ackPacing_.start(due - Clock::now(), false, [this, sessionId] {
    if (sessionId != sessionId_) {
      acksDue_.clear();
      return;
    }
    sendPictureAcknowledgements();
  });
}

void WebView::sendPictureAcknowledgements() {
  lastAck_ = Clock::now();
  for (int ack : std::exchange(acksDue_, {})) {
    send("Page.screencastFrameAck", {{"sessionId", ack}});
    droppedPictures_.acknowledged(ack, lastAck_);
  }
  if (droppedPictures_.mayHaveDropped()) watchForDroppedPicture();
}

void WebView::restBetweenPictures(const std::string& picture) {
  // The stream stays on until the page is seen to change: the engine then takes a picture only
  // when the page paints again, where each start of the stream costs a picture whether the page
  // painted or not. A picture the same as the one before it (the page stood still since) waits
  // twice as long as the last one for its acknowledgement, up to the longest.
  const std::size_t hash = std::hash<std::string>{}(picture);
  const std::optional<std::size_t> last = std::exchange(lastBuildingPicture_, hash);
  if (!last) return;
  if (*last == hash) {
    buildingRest_ = std::min(2 * buildingRest_, kLongestBuildingRest);
    return;
  }
  // One that changed brings the rest back to the shortest, and the stream stops for it: the
  // engine would take pictures of the page's paints meanwhile.
  buildingRest_ = kBuildingPictureInterval;
  streamResting_ = true;
  // A stream stopped needs no acknowledgement.
  acksDue_.clear();
  ackPacing_.stop();
  send("Page.stopScreencast");
  std::weak_ptr<bool> alive = alive_;
  nextBuildingPicture_.start(buildingRest_, false, [this, alive] {
    if (!alive.lock() || !endRest()) return;
    startPictureStream();
    watchForDroppedPicture();
  });
}

bool WebView::endRest() {
  nextBuildingPicture_.stop();
  return std::exchange(streamResting_, false);
}

void WebView::watchForDroppedPicture() {
  // A page that builds up leaves out most of its paints while its pictures wait, and its next
  // paint shows them: it is asked anew only once it has been quiet for longer, as each time
  // costs the engine a picture.
  const auto quiet = picturesSlowed_ ? 2 * kBuildingPictureInterval : std::chrono::milliseconds(200);
  int received = picturesReceived_;
  pictureSettle_.start(quiet, false, [this, received] {
    // A newer picture restarts the watch once it is acknowledged.
    if (received != picturesReceived_) return;
    refreshPicture();
  });
}

void WebView::startPictureStream() {
  droppedPictures_.restarted();
  send("Page.startScreencast", {{"format", "png"}, {"everyNthFrame", 1}});
}

void WebView::refreshPicture() {
  if (!streaming_ || streamResting_ || sessionId_.empty()) return;
  // A stream started anew sends the page as it is now, at the stream's own size and scale. (A
  // screenshot would not do: at a screen scale above 1 the engine lays the page out again at
  // another scale to take it, and the stream sends that zoomed layout, or stops.)
  send("Page.stopScreencast");
  startPictureStream();
}

void WebView::javascriptDialogOpening(const devtools::JavaScriptDialog& dialog) {
  if (dialog_) dialog_->forget();
  // The page that asks is seen behind its dialog at once: its load waits for the answer.
  endNewDocumentHold();
  if (dialogsStopped_) {
    answerDialog(answerOfStoppedDialog(dialog.type));
    return;
  }
  // A page that asks again soon after its last dialog may be asking without end.
  bool soon = lastDialogEnded_ && Clock::now() - *lastDialogEnded_ < kDialogRepeatWindow;
  std::weak_ptr<bool> alive = alive_;
  std::string session = sessionId_;
  dialog_ = std::make_unique<PageDialog>(
      PageDialogRequest{dialog.type, dialog.message, dialog.defaultPrompt, dialog.url, soon},
      [this, alive, session](const PageDialogAnswer& answer) {
        if (!alive.lock() || session != sessionId_) return;
        lastDialogEnded_ = Clock::now();
        if (answer.stopDialogs) dialogsStopped_ = true;
        answerDialog(answer);
      });
  if (isOnScreen()) showDialog();
}

void WebView::showDialog() {
  becomeFirstResponder();
  dialog_->showIn(*this);
}

void WebView::fileChooserOpened(int backendNodeId, bool multiple) {
  if (dialog_) dialog_->cancel();
  std::vector<std::filesystem::path> files = offeredDocuments();
  PageDialogRequest request{kFileChoiceDialog,
                            localized(files.empty() ? "There are no files in Documents to choose from."
                                      : multiple    ? "Choose files from Documents."
                                                    : "Choose a file from Documents."),
                            "", request_.url, false};
  for (const auto& file : files) request.choices.push_back(file.filename().string());
  request.manyChoices = multiple;
  std::weak_ptr<bool> alive = alive_;
  std::string session = sessionId_;
  dialog_ = std::make_unique<PageDialog>(
      std::move(request), [this, alive, session, backendNodeId, files](const PageDialogAnswer& answer) {
        if (!alive.lock() || session != sessionId_ || !answer.accept || answer.chosen.empty()) return;
        Json chosen = Json::array();
        for (std::size_t index : answer.chosen) chosen.push_back(files.at(index).string());
        send("DOM.setFileInputFiles", {{"files", chosen}, {"backendNodeId", backendNodeId}});
      });
  if (isOnScreen()) dialog_->showIn(*this);
}

void WebView::answerDialog(const PageDialogAnswer& answer) {
  send("Page.handleJavaScriptDialog", {{"accept", answer.accept}, {"promptText", answer.promptText}});
}

void WebView::javascriptDialogClosed() {
  if (dialog_) dialog_->forget();
  // A stream started while the page waited for the answer may bring nothing once it goes on.
  if (streaming_) watchForDroppedPicture();
}

void WebView::forgetDialogs() {
  if (dialog_) dialog_->forget();
  dialogsStopped_ = false;
  lastDialogEnded_.reset();
}

void WebView::refreshScrollMetrics() {
  std::weak_ptr<bool> alive = alive_;
  send("Runtime.evaluate",
       {{"expression",
         "JSON.stringify({x: scrollX, y: scrollY, width: document.documentElement ? "
         "document.documentElement.scrollWidth : 0, height: document.documentElement ? "
         "document.documentElement.scrollHeight : 0})"},
        {"returnByValue", true}},
       [this, alive](const DevToolsMessage& m) {
         if (!alive.lock() || m.error) return;
         Json report = Json::parse(textMember(objectMember(m.result, "result"), "value"), nullptr, false);
         if (report.is_object()) applyPageScroll(report);
       });
}

void WebView::applyPageScroll(const Json& report) {
  auto number = [&](const char* key) {
    auto it = report.find(key);
    return it != report.end() && it->is_number() ? it->get<double>() : 0.0;
  };
  applyingPageScroll_ = true;
  scrollView_->setContentSize({number("width"), number("height")});
  scrollView_->setContentOffset({number("x"), number("y")});
  applyingPageScroll_ = false;
  if (flagMember(report, "end")) {
    if (auto* d = scrollView_->delegate()) d->scrollViewDidEndDecelerating(*scrollView_);
  }
}

std::optional<std::string> WebView::takeDownloadName(const std::string& url) {
  auto it = downloadNames_.find(url);
  if (it == downloadNames_.end()) return std::nullopt;
  std::string name = std::move(it->second);
  downloadNames_.erase(it);
  return name;
}

void WebView::linkClicked(const std::string& url) {
  if (!isHttp(url)) return;
  URLRequest r;
  r.url = r.mainDocumentURL = url;
  if (!askDelegate(r, NavigationType::LinkClicked)) return;
  std::string referrer = request_.url;
  navigate(r, Approval{r, false, std::nullopt}, [this, url, referrer] {
    send("Page.navigate", {{"url", url}, {"referrer", referrer}, {"transitionType", "link"}});
  });
}

void WebView::scrollViewDidScroll(ScrollView& scrollView) {
  if (applyingPageScroll_ || sessionId_.empty()) return;
  Point offset = scrollView.contentOffset();
  send("Runtime.evaluate",
       {{"expression", "window.scrollTo(" + std::to_string(offset.x) + "," + std::to_string(offset.y) + ")"}});
}

// --- Interception -------------------------------------------------------------------------

void WebView::authRequired(const devtools::AuthChallenge& challenge) {
  auto& engine = WebEngine::shared();
  // Asked again for a request that was sent with a name and password: they were refused.
  if (credentialsSent_.erase(challenge.requestId) > 0) engine.forgetCredentials(challenge.origin, challenge.realm);
  if (auto known = engine.credentialsFor(challenge.origin, challenge.realm)) {
    credentialsSent_.insert(challenge.requestId);
    send("Fetch.continueWithAuth",
         {{"requestId", challenge.requestId},
          {"authChallengeResponse",
           {{"response", "ProvideCredentials"}, {"username", known->user}, {"password", known->password}}}});
    return;
  }
  askForSignIn(challenge);
}

void WebView::askForSignIn(const devtools::AuthChallenge& challenge) {
  if (dialog_) dialog_->cancel();
  std::string message = challenge.realm.empty()
                            ? localized("This site asks you to sign in.")
                            : localized("This site asks you to sign in to") + " \u201c" + challenge.realm + "\u201d.";
  std::weak_ptr<bool> alive = alive_;
  std::string session = sessionId_;
  dialog_ = std::make_unique<
      PageDialog>(PageDialogRequest{kSignInDialog, message, "", challenge.origin, false}, [this, alive, session,
                                                                                           challenge](
                                                                                              const PageDialogAnswer&
                                                                                                  answer) {
    if (!alive.lock() || session != sessionId_) return;
    if (!answer.accept) {
      // The server's own answer (its 401 page) shows.
      send("Fetch.continueWithAuth",
           {{"requestId", challenge.requestId}, {"authChallengeResponse", {{"response", "CancelAuth"}}}});
      return;
    }
    WebEngine::shared().rememberCredentials(challenge.origin, challenge.realm, {answer.promptText, answer.password});
    credentialsSent_.insert(challenge.requestId);
    send("Fetch.continueWithAuth",
         {{"requestId", challenge.requestId},
          {"authChallengeResponse",
           {{"response", "ProvideCredentials"}, {"username", answer.promptText}, {"password", answer.password}}}});
  });
  if (isOnScreen()) dialog_->showIn(*this);
}

void WebView::requestPaused(const devtools::PausedRequest& paused) {
  bool mainDocument = paused.resourceType == "Document" && isMainFrame(paused.frameId);
  if (mainDocument && !paused.atResponseStage()) {
    mainDocumentRequest(paused);
  } else if (mainDocument) {
    mainDocumentResponse(paused);
  } else if (!paused.atResponseStage()) {
    subresourceRequest(paused);
  } else {
    subresourceResponse(paused);
  }
}

void WebView::mainDocumentRequest(const devtools::PausedRequest& paused) {
  if (isEngineDownload(paused)) {
    // Handed to the download intake once its answer comes: it names the file.
    continueRequest(paused.requestId);
    return;
  }
  if (approval_) {
    if (takeOvertakenRequest(paused)) {
      failRequest(paused.requestId);
      return;
    }
    overtakenRequests_.clear();
    Approval approval = std::move(*approval_);
    approval_.reset();
    if (load_.active) {
      load_.networkId = paused.networkId;
      load_.engineStarted = true;
      if (paused.request.method == "POST" && !load_.backToFormAnswer) load_.form = requestOf(paused);
    }
    // The page goes out with every cookie of the store that the engine was handed before it.
    std::weak_ptr<bool> alive = alive_;
    WebEngine::shared().pushCookies([this, alive, approval = std::move(approval), paused] {
      if (alive.lock()) approvedMainDocumentRequest(approval, paused);
    });
    return;
  }
  URLRequest r = requestOf(paused);
  bool redirect = load_.active && !load_.networkId.empty() && paused.networkId == load_.networkId;
  NavigationType type = NavigationType::Other;
  if (auto it = requestedNavigations_.find(r.url); it != requestedNavigations_.end()) {
    type = it->second;
    requestedNavigations_.erase(it);
  }
  if (!askDelegate(r, type)) {
    failRequest(paused.requestId);
    if (redirect) endLoad(webError(kWebErrorCancelled, r.url));
    return;
  }
  if (redirect) {
    request_ = r;
  } else {
    beginLoad(r, true);
    load_.networkId = paused.networkId;
  }
  // A form's answer that sends the browser on (a redirect) brings a page of its own, no answer.
  load_.form.reset();
  if (r.method == "POST") load_.form = r;
  std::weak_ptr<bool> alive = alive_;
  WebEngine::shared().pushCookies([this, alive, id = paused.requestId] {
    if (alive.lock()) continueRequest(id);
  });
}

bool WebView::takeOvertakenRequest(const devtools::PausedRequest& paused) {
  // The approved load's own address is its own, even where an overtaken load asked for it too.
  if (paused.request.url == withoutFragment(approval_->request.url)) return false;
  auto it = std::ranges::find(overtakenRequests_, paused.request.url);
  if (it == overtakenRequests_.end()) return false;
  overtakenRequests_.erase(it);
  return true;
}

void WebView::approvedMainDocumentRequest(const Approval& approval, const devtools::PausedRequest& paused) {
  if (approval.fulfillWithHTML) {
    fulfillRequest(paused.requestId, 200, {{"Content-Type", "text/html; charset=utf-8"}}, *approval.fulfillWithHTML);
    return;
  }
  Json overrides = Json::object();
  if (approval.overrideRequest) {
    HttpHeaders headers = paused.request.headers;
    for (const auto& [name, value] : approval.request.headers) {
      std::erase_if(headers,
                    [&replaced = name](const auto& h) { return strcasecmp(h.first.c_str(), replaced.c_str()) == 0; });
      headers.emplace_back(name, value);
    }
    overrides = {{"method", approval.request.method}, {"headers", devtools::headerEntries(headers)}};
    if (!approval.request.body.empty()) overrides["postData"] = base64::encode(approval.request.body);
  }
  continueRequest(paused.requestId, overrides);
}

void WebView::mainDocumentResponse(const devtools::PausedRequest& paused) {
  int status = paused.responseStatusCode.value_or(0);
  bool redirect = status >= 300 && status < 400 && findHeader(paused.responseHeaders, "Location");
  bool download =
      isEngineDownload(paused) || (paused.responseErrorReason.empty() && !isShownAsPage(paused.responseHeaders));
  if (!redirect && download) {
    // Not a page: the engine would only save it. The load ends here, and the answer goes to the
    // download intake, which takes it over: the page's own request, asked once. The server's
    // file name (Content-Disposition) comes before the one the page's link gave it.
    const std::string& url = paused.request.url;
    std::optional<std::string> linkName = takeDownloadName(url);
    std::optional<std::string> name = dispositionFileName(paused.responseHeaders);
    if (!name) name = linkName;
    PageDownload download{url, name.value_or(""),
                          EngineAnswer::take(sessionId_, generation_, paused.requestId,
                                             HttpResponse{status, url, decodedBodyHeaders(paused.responseHeaders)})};
    notify(
        [download = std::move(download)](WebViewDelegate& d, WebView& v) { d.webViewDidReceiveDownload(v, download); });
    if (load_.active && !paused.networkId.empty() && paused.networkId == load_.networkId) {
      endLoad(webError(kWebErrorFrameLoadInterrupted, paused.request.url));
    }
    return;
  }
  std::optional<std::string> length = findHeader(paused.responseHeaders, "Content-Length");
  if (redirect || status < 400 || !paused.responseErrorReason.empty() || (length && *length != "0")) {
    continueRequest(paused.requestId);
    return;
  }
  // An error answer that may have no body: the engine would show an empty page under no title.
  if (length) {
    fulfillRequest(paused.requestId, status, {{"Content-Type", "text/html; charset=utf-8"}},
                   httpErrorPage(status, paused.request.url));
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  send("Fetch.getResponseBody", {{"requestId", paused.requestId}},
       [this, alive, paused, status](const DevToolsMessage& m) {
         if (!alive.lock()) return;
         std::string body = textMember(m.result, "body");
         if (flagMember(m.result, "base64Encoded")) body = base64::decodeToString(body).value_or("");
         if (m.error || body.empty()) {
           fulfillRequest(paused.requestId, status, {{"Content-Type", "text/html; charset=utf-8"}},
                          httpErrorPage(status, paused.request.url));
           return;
         }
         // The body has been read out of the engine, decoded: the page gets it back from here.
         fulfillRequest(paused.requestId, status, decodedBodyHeaders(paused.responseHeaders), body);
       });
}

// A sub-resource's request as the URL cache sees it: part of the page shown, with that load's
// cache policy.
URLRequest WebView::subresourceRequestFor(const devtools::PausedRequest& paused) const {
  URLRequest r;
  r.url = paused.request.url;
  r.method = paused.request.method;
  r.headers = paused.request.headers;
  r.mainDocumentURL = request_.url;
  r.cachePolicy = request_.cachePolicy;
  return r;
}

void WebView::subresourceRequest(const devtools::PausedRequest& paused) {
  std::shared_ptr<URLCache> cache = WebEngine::shared().urlCache();
  URLRequest r = subresourceRequestFor(paused);
  // Only GET requests are answered, and none of a load that ignores cached data.
  if (cache && r.method == "GET" && !r.ignoresLocalCache()) {
    if (auto cached = cache->cachedResponseForRequest(r)) {
      int status = cached->response.statusCode ? static_cast<int>(cached->response.statusCode) : 200;
      fulfillRequest(paused.requestId, status, cached->response.headers, cached->data);
      return;
    }
    // A kept answer that is no longer fresh is asked about, unless the page asks itself.
    HttpHeaders validators = cache->revalidationHeadersForRequest(r);
    if (!validators.empty() && !r.header("If-None-Match") && !r.header("If-Modified-Since")) {
      HttpHeaders headers = paused.request.headers;
      headers.insert(headers.end(), validators.begin(), validators.end());
      if (revalidating_.size() > 1024) revalidating_.clear();  // requests that never got an answer
      revalidating_.insert(paused.requestId);
      continueRequest(paused.requestId, {{"headers", devtools::headerEntries(headers)}});
      return;
    }
  }
  continueRequest(paused.requestId);
}

void WebView::subresourceResponse(const devtools::PausedRequest& paused) {
  int status = paused.responseStatusCode.value_or(0);
  bool revalidating = revalidating_.erase(paused.requestId) > 0;
  std::shared_ptr<URLCache> cache = WebEngine::shared().urlCache();
  if (cache && revalidating && status == 304) {
    // The kept answer still holds: the page gets it, as the server would have sent it.
    HttpResponse notModified{status, paused.request.url, paused.responseHeaders};
    if (auto kept = cache->responseConfirmedForRequest(notModified, subresourceRequestFor(paused))) {
      int keptStatus = kept->response.statusCode ? static_cast<int>(kept->response.statusCode) : 200;
      fulfillRequest(paused.requestId, keptStatus, kept->response.headers, kept->data);
      return;
    }
  }
  HttpResponse declared{status, paused.request.url, paused.responseHeaders};
  if (!cache || paused.request.method != "GET" || !paused.responseErrorReason.empty() ||
      (status >= 300 && status < 400) || declared.expectedContentLength() > largestBodyReadBack_) {
    continueRequest(paused.requestId);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  send("Fetch.getResponseBody", {{"requestId", paused.requestId}},
       [this, alive, paused, status, declared](const DevToolsMessage& m) mutable {
         if (!alive.lock()) return;
         if (m.error) {
           continueRequest(paused.requestId);
           return;
         }
         std::string body = textMember(m.result, "body");
         if (flagMember(m.result, "base64Encoded")) body = base64::decodeToString(body).value_or("");
         if (std::shared_ptr<URLCache> cache = WebEngine::shared().urlCache()) {
           cache->storeCachedResponseForRequest(CachedURLResponse(std::move(declared), body),
                                                subresourceRequestFor(paused));
         }
         // The body has been read out of the engine: the page gets it back from here.
         fulfillRequest(paused.requestId, status, paused.responseHeaders, body);
       });
}

void WebView::continueRequest(const std::string& requestId, const Json& overrides) {
  Json params = overrides;
  params["requestId"] = requestId;
  send("Fetch.continueRequest", params);
}

void WebView::fulfillRequest(const std::string& requestId, int status, const HttpHeaders& headers,
                             const std::string& body) {
  send("Fetch.fulfillRequest", {{"requestId", requestId},
                                {"responseCode", status},
                                {"responseHeaders", devtools::headerEntries(headers)},
                                {"body", base64::encode(body)}});
}

void WebView::failRequest(const std::string& requestId) {
  send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}});
}

// --- Scripts, picture, input --------------------------------------------------------------

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  // The page runs no script while its dialog waits for the person.
  if (!ensureTarget() || pageDialog()) return "";
  // A script may start a navigation that the engine holds for the navigation decision, and
  // the engine answers no script before that decision: such requests are decided meanwhile. So
  // is a dialog that the page opens meanwhile, and the body of a download being read: the engine
  // answers no script while either is open.
  std::string session = sessionId_;
  DevToolsMessage m = call("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}}, scriptTimeout_,
                           [session](const DevToolsMessage& event) {
                             return EngineAnswer::isBodyRead(event) ||
                                    (event.sessionId == session && (event.method == "Fetch.requestPaused" ||
                                                                    event.method == "Page.javascriptDialogOpening"));
                           });
  if (m.error) {
    // A script that does not end is stopped, so that the page answers the next one; not one
    // that waited behind the page's dialog, which would stop the page's own script instead.
    if (m.error->code == devtools::kErrorTimedOut && !pageDialog()) send("Runtime.terminateExecution");
    return "";
  }
  // Cookies the script set reach the store through the engine's news (WebEngine).
  if (m.result.contains("exceptionDetails")) return "";
  Json value = objectMember(m.result, "result");
  if (textMember(value, "type") != "string") return "";
  return textMember(value, "value");
}

std::string WebView::title() { return stringByEvaluatingJavaScriptFromString("document.title"); }

void WebView::setUserAgent(const std::string& userAgent) {
  userAgent_ = userAgent;
  sendUserAgent();
}

std::string WebView::effectiveUserAgent() const {
  return userAgent_.empty() ? WebEngine::shared().defaultUserAgent() : userAgent_;
}

void WebView::sendUserAgent() {
  if (!pageClient()) return;
  // The page's requests and its navigator.userAgent both follow the override.
  std::string agent = effectiveUserAgent();
  if (agent.empty()) return;
  Json params = {{"userAgent", agent}, {"acceptLanguage", preferredLanguages()}};
  if (auto metadata = userAgentMetadata(agent, WebEngine::shared().engineVersion())) {
    params["userAgentMetadata"] = *metadata;
  }
  send("Network.setUserAgentOverride", params);
}

void WebView::setFrame(Rect frame) {
  Size old = bounds().size;
  View::setFrame(frame);
  if (bounds().size != old) sendDeviceMetrics();
}

RGBAImage WebView::snapshot() {
  int width = static_cast<int>(std::lround(bounds().width()));
  int height = static_cast<int>(std::lround(bounds().height()));
  if (width <= 0 || height <= 0) return {};
  DevToolsMessage m = call("Page.captureScreenshot", {{"format", "png"}}, kCommandTimeoutSeconds);
  if (m.error) return {};
  RGBAImage pixels = decodePagePicture(textMember(m.result, "data"));
  if (pixels.isEmpty() || (pixels.width == width && pixels.height == height)) return pixels;
  return resizeImage(pixels, width, height);
}

Data WebView::printToPDF() {
  // Laying a long page out into pages takes the engine longer than a command usually does.
  constexpr double kPrintTimeoutSeconds = 30.0;
  // A picture shown on its own is set by the engine on a dark backdrop, which is for the screen:
  // on paper the picture is printed on white. Pages print with their backgrounds.
  const bool picture =
      stringByEvaluatingJavaScriptFromString("document.contentType.startsWith('image/') ? 'yes' : ''") == "yes";
  DevToolsMessage m = call("Page.printToPDF", {{"printBackground", !picture}}, kPrintTimeoutSeconds);
  if (m.error) return {};
  return base64::decode(textMember(m.result, "data")).value_or(Data());
}

void WebView::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (!engineFailure_.empty() && !WebEngine::shared().isRunning()) {
    canvas.fillRect(bounds(), Color::white());
    static const TextStyle style{Font::systemFontOfSize(18), Color{0.8f, 0, 0, 1}, TextAlignment::Center, 0,
                                 LineBreakMode::WordWrap};
    Rect b = bounds();
    canvas.drawText(engineFailure_, Rect(b.minX() + 20, b.minY() + b.height() / 3, b.width() - 40, b.height() / 3),
                    style);
    return;
  }
  canvas.drawPixels(pagePicture_, bounds());
}

namespace {

Json mouseEventParams(MouseAction action, Point point, int clickCount, bool buttonHeld) {
  static const char* types[] = {"mouseMoved", "mousePressed", "mouseReleased"};
  Json params = {{"type", types[static_cast<int>(action)]}, {"x", point.x}, {"y", point.y}};
  if (action != MouseAction::Moved) {
    params["button"] = "left";
    params["clickCount"] = clickCount;
  } else if (buttonHeld) {
    params["button"] = "left";
    params["buttons"] = 1;
  }
  return params;
}

// The key codes the engine acts on for keys that type nothing (Backspace deletes, Tab moves the
// focus, the arrows move the caret or scroll).
int virtualKeyCode(const std::string& key) {
  static const std::map<std::string, int> codes = {
      {"Backspace", 8},   {"Tab", 9},        {"Enter", 13},  {"Escape", 27},    {"PageUp", 33},
      {"PageDown", 34},   {"End", 35},       {"Home", 36},   {"ArrowLeft", 37}, {"ArrowUp", 38},
      {"ArrowRight", 39}, {"ArrowDown", 40}, {"Delete", 46},
  };
  if (auto it = codes.find(key); it != codes.end()) return it->second;
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
    return std::toupper(static_cast<unsigned char>(key[0]));
  }
  return 0;
}

Json keyEventParams(KeyAction action, const std::string& key, const std::string& text, KeyModifiers modifiers = {}) {
  Json params = {{"type", action == KeyAction::Down ? (text.empty() ? "rawKeyDown" : "keyDown") : "keyUp"},
                 {"key", key}};
  if (action == KeyAction::Down && !text.empty()) params["text"] = text;
  if (int code = virtualKeyCode(key)) params["windowsVirtualKeyCode"] = code;
  int flags = (modifiers.control ? 2 : 0) | (modifiers.shift ? 8 : 0);
  if (flags) params["modifiers"] = flags;
  return params;
}

}  // namespace

void WebView::dispatchMouse(MouseAction action, Point point, int clickCount) {
  if (!ensureTarget()) return;
  call("Input.dispatchMouseEvent", mouseEventParams(action, point, clickCount, false), kCommandTimeoutSeconds);
}

void WebView::dispatchTouch(TouchAction action, const std::vector<Point>& points) {
  if (!ensureTarget()) return;
  static const char* types[] = {"touchStart", "touchMove", "touchEnd", "touchCancel"};
  Json touchPoints = Json::array();
  if (action != TouchAction::Ended && action != TouchAction::Cancelled) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      touchPoints.push_back({{"x", points[i].x}, {"y", points[i].y}, {"id", static_cast<int>(i)}});
    }
  }
  call("Input.dispatchTouchEvent", {{"type", types[static_cast<int>(action)]}, {"touchPoints", touchPoints}},
       kCommandTimeoutSeconds);
}

void WebView::dispatchKey(KeyAction action, const std::string& key, const std::string& text) {
  if (!ensureTarget()) return;
  call("Input.dispatchKeyEvent", keyEventParams(action, key, text), kCommandTimeoutSeconds);
}

void WebView::insertText(const std::string& text) {
  if (!ensureTarget()) return;
  call("Input.insertText", {{"text", text}}, kCommandTimeoutSeconds);
}

// --- A desktop's input ------------------------------------------------------------------------

View* WebView::hitTest(Point point) {
  // The page takes the touches itself; its scroll view only follows the page.
  View* hit = View::hitTest(point);
  return hit == scrollView_.get() ? this : hit;
}

void WebView::touchesBegan(const std::vector<Touch*>& touches, const Event&) {
  becomeFirstResponder();
  if (!ensureTarget()) return;
  const Touch& touch = *touches.front();
  send("Input.dispatchMouseEvent",
       mouseEventParams(MouseAction::Pressed, touch.locationInView(this), touch.tapCount(), true));
}

void WebView::touchesMoved(const std::vector<Touch*>& touches, const Event&) {
  send("Input.dispatchMouseEvent",
       mouseEventParams(MouseAction::Moved, touches.front()->locationInView(this), 1, true));
}

void WebView::touchesEnded(const std::vector<Touch*>& touches, const Event&) {
  const Touch& touch = *touches.front();
  send("Input.dispatchMouseEvent",
       mouseEventParams(MouseAction::Released, touch.locationInView(this), touch.tapCount(), false));
}

void WebView::touchesCancelled(const std::vector<Touch*>&, const Event&) {
  // Released off the page: the press clicks nothing.
  send("Input.dispatchMouseEvent", mouseEventParams(MouseAction::Released, {-1, -1}, 1, false));
}

bool WebView::keyDown(const std::string& key, KeyModifiers modifiers) {
  // The page waits for its dialog: the keys answer the dialog, none goes to the page.
  if (dialog_ && dialog_->isShown()) {
    dialog_->keyDown(key);
    return true;
  }
  Json params = keyEventParams(KeyAction::Down, key, key == "Enter" ? "\r" : "", modifiers);
  if (modifiers.control && (key == "a" || key == "A")) params["commands"] = Json::array({"selectAll"});
  send("Input.dispatchKeyEvent", params);
  return true;
}

void WebView::keyUp(const std::string& key) { send("Input.dispatchKeyEvent", keyEventParams(KeyAction::Up, key, "")); }

void WebView::typeText(const std::string& text) {
  if (dialog_ && dialog_->isShown()) return;
  // One character is a key of its own (the page sees it pressed); more, as from a paste or an
  // input method, goes in at once.
  if (text::utf8ToUtf16(text).size() == 1) {
    send("Input.dispatchKeyEvent", keyEventParams(KeyAction::Down, text, text));
    send("Input.dispatchKeyEvent", keyEventParams(KeyAction::Up, text, ""));
  } else {
    send("Input.insertText", {{"text", text}});
  }
}

std::string WebView::selectedText() {
  // A field's selection is not the document's: it is read from the field itself.
  return stringByEvaluatingJavaScriptFromString(
      "(() => { const e = document.activeElement;"
      " if (e && typeof e.selectionStart === 'number' && e.selectionEnd > e.selectionStart)"
      "   return e.value.substring(e.selectionStart, e.selectionEnd);"
      " return String(getSelection()); })()");
}

void WebView::wheel(Point point, double dx, double dy) {
  if (dialog_ && dialog_->isShown()) return;
  send("Input.dispatchMouseEvent",
       {{"type", "mouseWheel"}, {"x", point.x}, {"y", point.y}, {"deltaX", dx}, {"deltaY", dy}});
}

}  // namespace platform
