#include "platform/web/WebEngine.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Log.h"
#include "platform/net/CookieStore.h"
#include "platform/net/URLCache.h"
#include "platform/web/DesktopUserAgent.h"
#include "platform/web/PagePicture.h"
#include "platform/web/WebView.h"
#include "platform/web/devtools/DevToolsClient.h"
#include "platform/web/devtools/EngineProcess.h"
#include "platform/web/devtools/PipeTransport.h"

namespace platform {

using devtools::arrayMember;
using devtools::Json;
using devtools::objectMember;
using devtools::textMember;

namespace {
// While the engine has work, it is asked something this often; one that leaves it unanswered for
// kUnresponsiveSeconds is hung. An engine given nothing is asked nothing: the program then
// wakes for nothing, and a dead engine is known from its pipe's end.
constexpr double kLivenessSeconds = 1.0;
constexpr double kUnresponsiveSeconds = 5.0;
// A first start on a busy machine may take this long before the engine answers anything; a
// slow start is not a dead engine.
constexpr double kFirstAnswerSeconds = 30.0;
// At quit, the engine's last cookies, when it has news the store lacks, are waited for at most
// this long.
constexpr double kLastCookiesSeconds = 0.4;
// At quit, the engines ended get this long to be given what waited for them and be killed: their
// last writes take at most kLastWritesPatience, the rest is room for a loaded machine.
constexpr double kEngineEndSeconds = 2.0;
}  // namespace

WebEngine::WebEngine() = default;
WebEngine::~WebEngine() = default;

WebEngine& WebEngine::shared() {
  static WebEngine& engine = []() -> WebEngine& {
    static WebEngine instance;
    // The platform's URL cache stands for the engine's own: emptying it empties the engine's.
    URLCache::platformCache()->setRemovalHandler([] { WebEngine::shared().clearBrowserCache(); });
    URLCache::setSharedCacheChangeHandler([] { WebEngine::shared().urlCacheChanged(); });
    CookieStore::shared().setChangeHandler([] { WebEngine::shared().storeChanged(); });
    return instance;
  }();
  return engine;
}

void WebEngine::clearBrowserCache() {
  if (!client_) {
    // The cache the engine keeps across its starts goes with it.
    std::error_code ec;
    std::filesystem::remove_all(devtools::EngineProcess::cacheFolder(AppFolders::caches() / "WebEngine"), ec);
    return;
  }
  // The cache belongs to the engine's profile, but only a page can empty it: a blank page of
  // its own does, then closes.
  auto warn = [](const devtools::DevToolsMessage& answer) {
    if (answer.error) logWarning("web engine: cannot empty its cache: " + answer.error->message);
    return !answer.error;
  };
  int generation = generation_;
  client_->send("Target.createTarget", {{"url", "about:blank"}}, {}, [this, warn, generation](const auto& created) {
    if (!warn(created) || !client_ || generation != generation_) return;
    std::string targetId = textMember(created.result, "targetId");
    auto close = [this, targetId, generation] {
      if (client_ && generation == generation_) client_->send("Target.closeTarget", {{"targetId", targetId}});
    };
    client_->send("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {},
                  [this, warn, close, generation](const auto& attached) {
                    if (!warn(attached) || !client_ || generation != generation_) return close();
                    std::string sessionId = textMember(attached.result, "sessionId");
                    client_->send("Network.clearBrowserCache", Json::object(), sessionId,
                                  [warn, close](const auto& cleared) {
                                    warn(cleared);
                                    close();
                                  });
                  });
  });
}

void WebEngine::decodePicture(std::string base64, std::function<void(RGBAImage)> done) {
  pictureDecoder_.async([base64 = std::move(base64), done = std::move(done)]() mutable {
    auto picture = std::make_shared<RGBAImage>(decodePagePicture(base64));
    RunLoop::main().performOnMainThread([picture, done = std::move(done)] { done(std::move(*picture)); });
  });
}

devtools::DevToolsClient* WebEngine::client() {
  if (!client_ && !shutDown_ && restarts_.mayStart(Clock::now())) start();
  return client_.get();
}

bool WebEngine::afterRestartPause(std::function<void()> then) {
  if (startsNoMore()) return false;
  afterRestartPause_.push_back(std::move(then));
  if (!restartPause_.isActive()) {
    Duration pause = std::max(Duration::zero(), restarts_.nextStart() - Clock::now());
    restartPause_.start(pause, false, [this] {
      // Whoever waited tries again; one that finds the engine failing anew waits once more.
      auto waiting = std::move(afterRestartPause_);
      afterRestartPause_.clear();
      for (auto& next : waiting) next();
    });
  }
  return true;
}

void WebEngine::start() {
  try {
    client_ = std::make_unique<devtools::DevToolsClient>(
        devtools::PipeTransport::factory(AppFolders::caches() / "WebEngine", offTheRecord_, pagesHeard_));
  } catch (const std::exception& e) {
    logError(std::string("web engine: cannot start: ") + e.what());
    restarts_.failedToStart(Clock::now());
    return;
  }
  restarts_.started(Clock::now());
  logInfo("web engine: started, process " + std::to_string(client_->processId()));
  ++generation_;
  defaultUserAgent_.clear();
  engineVersion_.clear();
  unansweredSince_ = std::chrono::steady_clock::now();
  answered_ = false;
  cookieSync_.reset();
  pulling_ = pullAgain_ = false;
  cookieNews_ = cookieNewsRead_ = 0;
  // A new engine has none of the store's cookies.
  storeChangedSincePush_ = true;
  pushesUnderWay_ = 0;
  afterPushesOfStoppedEngine();
  client_->setSentHandler([this] { engineGivenWork(); });
  client_->setEventHandler("", [this](const devtools::DevToolsMessage& event) { browserEvent(event); });
  client_->setClosedHandler([this] { stopped(); });
  // Windows that pages open are reported to the web view's delegate and closed here; nothing is
  // ever saved to disk by the engine itself.
  client_->send("Target.setDiscoverTargets", {{"discover", true}});
  client_->send("Browser.setDownloadBehavior", {{"behavior", "deny"}});
  // The version is asked once, before any page is opened: the pages' agent is known by the time
  // the first one is attached, and no load waits for it. Its answer is the first sign of life.
  int generation = generation_;
  client_->send("Browser.getVersion", Json::object(), {}, [this, generation](const devtools::DevToolsMessage& m) {
    if (generation != generation_) return;
    unansweredSince_.reset();
    answered_ = true;
    if (m.error) return;
    defaultUserAgent_ = desktopUserAgent(textMember(m.result, "userAgent"));
    std::string product = textMember(m.result, "product");
    engineVersion_ = product.substr(product.find('/') == std::string::npos ? product.size() : product.find('/') + 1);
    tellViews(&WebView::defaultUserAgentKnown);
  });
  // The store is handed over at once: the engine reads it in while its first page is opened.
  pushCookies({});
}

void WebEngine::engineGivenWork() {
  workSinceCheck_ = true;
  if (liveness_.isActive()) return;
  lastLook_ = std::chrono::steady_clock::now();
  liveness_.start(kLivenessSeconds, true, [this] { checkLiveness(); });
}

int WebEngine::processId() const { return client_ ? client_->processId() : 0; }

bool WebEngine::isResponsive() const {
  // Anything the engine sent after the question counts as an answer: it may still wait, unread,
  // behind a call that held the main thread.
  return !unansweredSince_ || !answered_ || (client_ && client_->lastArrival() >= *unansweredSince_) ||
         std::chrono::steady_clock::now() - *unansweredSince_ < seconds(2 * kLivenessSeconds);
}

void WebEngine::checkLiveness() {
  if (!client_) return liveness_.stop();
  // Real time, even under a test's manual clock: only a real wait tells a hung engine.
  auto now = std::chrono::steady_clock::now();
  if (unansweredSince_) {
    double patience = answered_ ? kUnresponsiveSeconds : kFirstAnswerSeconds;
    if (client_->lastArrival() >= *unansweredSince_ || now - *unansweredSince_ < seconds(patience)) return;
    logError("web engine: the engine answered nothing for " + std::to_string(static_cast<int>(patience)) +
             " s; it is ended");
    restarts_.ended(Clock::now());
    dropEngine();
    return;
  }
  // Answered, and given nothing since: idle until the next command.
  if (!workSinceCheck_) {
    liveness_.stop();
    return;
  }
  // An engine that sent anything since the last look is alive, and is asked nothing: a page
  // that loads, or shows its pictures, keeps sending. The work it was given is looked after on
  // the next look, or by the question once it goes quiet.
  const bool heard = client_->lastArrival() >= lastLook_;
  lastLook_ = now;
  if (heard) return;
  unansweredSince_ = now;
  int generation = generation_;
  client_->send("Browser.getVersion", Json::object(), {}, [this, generation](const devtools::DevToolsMessage& m) {
    if (generation == generation_ && !m.error) unansweredSince_.reset();
  });
  workSinceCheck_ = false;  // the question itself is no work
}

void WebEngine::browserEvent(const devtools::DevToolsMessage& event) {
  if (event.method != "Target.targetCreated") return;
  Json info = objectMember(event.params, "targetInfo");
  if (textMember(info, "type") == "page" && !textMember(info, "openerId").empty()) {
    client_->send("Target.closeTarget", {{"targetId", textMember(info, "targetId")}});
  }
}

void WebEngine::stopped() {
  logWarning("web engine: the engine's process ended");
  restarts_.ended(Clock::now());
  dropEngine();
}

void WebEngine::dropEngine() {
  liveness_.stop();
  unansweredSince_.reset();
  client_->setClosedHandler({});
  // The client may be in the middle of reporting its end: it goes once that call has returned,
  // and with it the process (its whole group is killed).
  auto finished = std::shared_ptr<devtools::DevToolsClient>(std::move(client_));
  boost::asio::post(RunLoop::main().context(), [finished] {});
  tellViews(&WebView::engineStopped);
}

void WebEngine::endProcess() {
  if (!client_) return;
  takeLastCookies();
  closeProcess(&WebView::engineStopped);
}

void WebEngine::shutDown() {
  // Set first: a view told of the end may load an error page, which must not start a new engine
  // only to hand it the whole cookie store and kill it again.
  shutDown_ = true;
  restartPause_.stop();
  afterRestartPause_.clear();
  endProcess();
  // The quit ends after the engine: an engine still left when the program goes would be killed
  // by the kernel, but without the messages that waited for it.
  if (!devtools::PipeTransport::waitForEngineEnds(seconds(kEngineEndSeconds))) {
    logWarning("web engine: the engine was not ended in time at the quit");
  }
}

void WebEngine::setOffTheRecord(bool offTheRecord) {
  if (offTheRecord == offTheRecord_) {
    CookieStore::shared().setKeepsChangesInMemory(offTheRecord);
    return;
  }
  // What the pages set so far belongs to the session that ends: taken into the store, and
  // written before a private session begins.
  if (client_) takeLastCookies();
  CookieStore::shared().setKeepsChangesInMemory(offTheRecord);
  offTheRecord_ = offTheRecord;
  if (client_) closeProcess(&WebView::engineReplaced);
}

void WebEngine::closeProcess(void (WebView::*tellView)()) {
  liveness_.stop();
  client_.reset();
  restarts_.shutDown();
  tellViews(tellView);
}

void WebEngine::tellViews(void (WebView::*tell)()) {
  // A view told may go away (and leave the set) while the others are told.
  auto views = views_;
  for (WebView* view : views) {
    if (views_.count(view)) (view->*tell)();
  }
}

void WebEngine::pushCookies(std::function<void()> then) {
  if (!client_) {
    if (then) then();
    return;
  }
  // Only a change of the store since the last push can be news to the engine.
  if (storeChangedSincePush_.exchange(false)) {
    CookieSync::Changes changes = cookieSync_.changesFrom(CookieStore::shared().cookies());
    if (!changes.set.empty() || !changes.removed.empty()) {
      ++cookiePushes_;
      ++pushesUnderWay_;
      // Removals go first: with the store at its limit, new cookies before the ones they replace
      // would take the engine past its own limit, and the cookies it then purged would be read
      // back as deleted and leave the store too.
      Json params = Json::array();
      for (auto gone : changes.removed) {
        gone.expiresDate = 1;  // an expiry in the past deletes the cookie
        params.push_back(engineCookieParam(gone));
      }
      for (const auto& c : changes.set) params.push_back(engineCookieParam(c));
      int generation = generation_;
      client_->send("Storage.setCookies", {{"cookies", params}}, {},
                    [this, generation](const devtools::DevToolsMessage&) {
                      if (generation != generation_ || --pushesUnderWay_ > 0) return;
                      auto waiting = std::move(afterPushes_);
                      afterPushes_.clear();
                      for (auto& next : waiting) next();
                    });
    }
  }
  if (!then) return;
  // What follows a push must not overtake it.
  if (pushesUnderWay_ > 0) {
    afterPushes_.push_back(std::move(then));
  } else {
    then();
  }
}

void WebEngine::pullCookies() {
  if (!client_) return;
  ++cookieNews_;
  readEngineCookies();
}

void WebEngine::readEngineCookies() {
  if (pulling_) {
    pullAgain_ = true;
    return;
  }
  pulling_ = true;
  int pushes = cookiePushes_;
  int generation = generation_;
  int news = cookieNews_;
  long long id = client_->send("Storage.getCookies", Json::object(), {},
                               [this, pushes, generation, news](const devtools::DevToolsMessage& m) {
                                 if (generation != generation_) return;
                                 pulling_ = false;
                                 // A read older than a push would take back what the push gave
                                 // the engine: it is read again. One that news overtook is still
                                 // newer than what the store has: taken, then read again (a page
                                 // that writes cookies all the time must not starve the store).
                                 if (!m.error && pushes != cookiePushes_) {
                                   pullAgain_ = true;
                                 } else if (!m.error) {
                                   applyEngineCookies(arrayMember(m.result, "cookies"));
                                   cookieNewsRead_ = std::max(cookieNewsRead_, news);
                                 }
                                 if (pullAgain_) {
                                   pullAgain_ = false;
                                   readEngineCookies();
                                 }
                               });
  readUnderWay_ = {id, news, pushes};
}

void WebEngine::takeLastCookies() {
  // A hung engine has no cookies worth waiting for, nor one still starting: until it answers its
  // first question it has loaded no page, and holds only the cookies it was given.
  if (!answered_ || !isResponsive()) return;
  // Messages not handed over yet may tell of news: they are read with the engine's cookies.
  bool newsWaiting = client_->hasUndelivered([](const devtools::DevToolsMessage& m) {
    return m.method == "Network.responseReceivedExtraInfo" || m.method == "Network.requestWillBeSentExtraInfo" ||
           m.method == "Runtime.bindingCalled";
  });
  if (cookieNews_ == cookieNewsRead_ && !newsWaiting) return;
  // A read under way that covers every news, and no push since, answers sooner than a new read
  // behind it (a full jar takes the engine a good part of a second on a busy machine).
  if (pulling_ && !newsWaiting && readUnderWay_.news == cookieNews_ && readUnderWay_.pushes == cookiePushes_) {
    client_->waitForAnswer(readUnderWay_.id, seconds(kLastCookiesSeconds));
    return;
  }
  pullCookiesNow();
}

void WebEngine::pullCookiesNow() {
  int news = cookieNews_;
  auto m = client_->sendAndWait("Storage.getCookies", Json::object(), {}, seconds(kLastCookiesSeconds));
  if (m.error) return;
  applyEngineCookies(arrayMember(m.result, "cookies"));
  cookieNewsRead_ = std::max(cookieNewsRead_, news);
}

void WebEngine::applyEngineCookies(const Json& cookies) {
  std::vector<Cookie> engineCookies;
  for (const auto& c : cookies) engineCookies.push_back(cookieFromEngine(c));
  CookieSync::Changes changes = cookieSync_.changesFrom(engineCookies);
  auto& store = CookieStore::shared();
  for (const auto& c : changes.set) store.setCookie(c);
  for (const auto& c : changes.removed) store.deleteCookie(c);
}

void WebEngine::cookiesSent(const std::vector<Cookie>& cookies) {
  CookieStore::shared().cookiesUsed(cookies);
  for (const auto& c : cookies) {
    if (!cookieSync_.agreesWith(c)) return pullCookies();
  }
}

void WebEngine::afterPushesOfStoppedEngine() {
  // Their pushes never answer: what waited for them goes on (and finds the engine gone).
  auto waiting = std::move(afterPushes_);
  afterPushes_.clear();
  for (auto& next : waiting) next();
}

void WebEngine::storeChanged() {
  storeChangedSincePush_ = true;
  if (pushScheduled_.exchange(true)) return;
  RunLoop::main().performOnMainThread([] {
    WebEngine& engine = WebEngine::shared();
    engine.pushScheduled_ = false;
    engine.pushCookies({});
  });
}

void WebEngine::urlCacheChanged() { tellViews(&WebView::interceptionChanged); }

}  // namespace platform
