#pragma once
// The application's one web engine: a headless browser process started on first use (its
// profile folder under Library/Caches), one target per web view. It keeps the engine's cookie
// jar and the shared cookie store in step as either side reports changes, has every web view
// follow the shared URL cache, and closes any window a page opens by itself. When the process
// dies, every web view hears of it, and a later use starts a new process, as EngineRestarts
// allows.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/net/URLCache.h"
#include "platform/ui/RGBAImage.h"
#include "platform/web/CookieSync.h"
#include "platform/web/EngineRestarts.h"
#include "platform/web/devtools/ProtocolTypes.h"

namespace platform {

namespace devtools {
class DevToolsClient;
}
class WebView;

class WebEngine {
 public:
  static WebEngine& shared();

  // The running client, starting the engine when needed; nullptr when it cannot start (after a
  // log line), or may not yet (after quick failures) or no more (after too many of them).
  devtools::DevToolsClient* client();
  // Runs `then` on the main run loop once the engine may start again after a pause between
  // restarts (at once when it may start now), where client() gave nothing. False, and `then`
  // never runs, when the engine never starts again in this run.
  bool afterRestartPause(std::function<void()> then);
  // The device's own User-Agent: the engine's without its headless marker (empty until the
  // engine told its version, asked once at its start). Every page gets it unless its web view
  // was given another; web views hear when it becomes known.
  const std::string& defaultUserAgent() const { return defaultUserAgent_; }
  // The engine's version ("156.0.7000.12"), empty until known.
  const std::string& engineVersion() const { return engineVersion_; }
  // Rises with every start of the engine, so a web view knows when its target is gone.
  int generation() const { return generation_; }
  bool isRunning() const { return client_ != nullptr; }
  // The engine failed too often in a row, or was shut down: it is not started again in this run.
  bool startsNoMore() const { return shutDown_ || restarts_.gaveUp(); }
  // Ended for good by the program's quit (not by failing to start).
  bool hasShutDown() const { return shutDown_; }
  // False while a question to the engine has waited longer than a healthy engine takes: a
  // caller that would block the main thread on it gives up at once instead.
  bool isResponsive() const;
  // How long a page being opened is waited for while the engine answers, before its load fails (a
  // crushed machine may take this long to start the page's process). A program run under a tool
  // that slows it several times over sets it as many times longer.
  static constexpr std::chrono::seconds kOpeningPatience{60};
  std::chrono::steady_clock::duration openingPatience() const { return openingPatience_; }
  void setOpeningPatience(std::chrono::steady_clock::duration patience) { openingPatience_ = patience; }
  // The engine's process id (0 when not running).
  int processId() const;

  // Private browsing: while on, the engine runs off the record and the shared cookie store keeps
  // its changes in memory, so that nothing of the pages browsed is written to disk. A running
  // engine is ended (its cookies taken into the store first) and its web views load their pages
  // again in a new one of the new kind.
  void setOffTheRecord(bool offTheRecord);
  // Whether pages are heard: set before the engine starts, where the program's own sound goes to
  // a device; otherwise the engine is muted.
  void setPagesHeard(bool heard) { pagesHeard_ = heard; }

  // Names and passwords the person gave for sign-ins (HTTP authentication) in this run, by the
  // origin and realm that asked; kept in memory only, for every tab.
  struct Credentials {
    std::string user;
    std::string password;
  };
  std::optional<Credentials> credentialsFor(const std::string& origin, const std::string& realm) const {
    auto it = credentials_.find(origin + " " + realm);
    return it == credentials_.end() ? std::nullopt : std::optional<Credentials>(it->second);
  }
  void rememberCredentials(const std::string& origin, const std::string& realm, Credentials credentials) {
    credentials_[origin + " " + realm] = std::move(credentials);
  }
  void forgetCredentials(const std::string& origin, const std::string& realm) {
    credentials_.erase(origin + " " + realm);
  }

  // Empties the engine's HTTP cache (in the background; nothing to do while it is not running).
  void clearBrowserCache();
  // Ends the engine now, after taking its cookies into the store (its web views fail a load in
  // flight, as when it dies); a later use starts a new one.
  void endProcess();
  // The program's quit: ends the engine as endProcess() does, and nothing starts it again in
  // this run (what the engine held is in the store, which is saved from memory). Returns once
  // every engine ended in this run has been killed, or after a bound of a few seconds.
  void shutDown();

  // Carries the store's news to the engine, then runs `then` (at once when there is none).
  void pushCookies(std::function<void()> then);
  // The engine's cookies may have changed (an answer set some, a script wrote one): carries the
  // engine's news to the store, in the background (one read at a time: the read under way is
  // taken when it answers, and news that came meanwhile is read again then).
  void pullCookies();
  // Cookies that went out with a page's request: when any is news to the store, the engine's
  // cookies are read (a script may have set it).
  void cookiesSent(const std::vector<Cookie>& cookies);

  // The URL cache that every web view consults for its sub-resources: the shared one while
  // another than the platform's own is installed, else none.
  std::shared_ptr<URLCache> urlCache() const { return URLCache::installedURLCache(); }

  // Decodes a page picture (base64 PNG or JPEG) on the engine's worker thread, so that the main
  // run loop goes on meanwhile, and hands the pixels to `done` on the main run loop (empty
  // pixels when the bytes are no picture).
  void decodePicture(std::string base64, std::function<void(RGBAImage)> done);

  void addWebView(WebView* view) { views_.insert(view); }
  void removeWebView(WebView* view) { views_.erase(view); }

 private:
  // Ends the engine's process and its watches, then tells each view (stopped, or replaced by the
  // next start).
  void closeProcess(void (WebView::*tellView)());
  // Tells each web view, as long as it is still there.
  void tellViews(void (WebView::*tell)());
  WebEngine();
  ~WebEngine();
  void start();
  void browserEvent(const devtools::DevToolsMessage& event);
  void stopped();
  // The engine has left a question unanswered this long: it is taken for dead, ended and
  // started again at the next use, as EngineRestarts allows.
  void checkLiveness();
  // A command went to the engine: its liveness is watched until it has answered a question
  // asked after the work.
  void engineGivenWork();
  // Forgets the engine's process (ended by itself or by us) and tells every web view.
  void dropEngine();
  // The shared URL cache changed: every web view sets its interception again.
  void urlCacheChanged();
  // The store changed: its news goes to the engine on the main run loop (any thread).
  void storeChanged();
  // Before the engine ends: its cookies, taken into the store before this call returns when it
  // has news the store has not read yet (bounded by a short wait).
  void takeLastCookies();
  // One read of the engine's cookies at a time, in the background.
  void readEngineCookies();
  void pullCookiesNow();
  void applyEngineCookies(const devtools::Json& cookies);
  void afterPushesOfStoppedEngine();

  std::unique_ptr<devtools::DevToolsClient> client_;
  bool offTheRecord_ = false;
  bool pagesHeard_ = false;
  std::map<std::string, Credentials> credentials_;
  bool shutDown_ = false;
  EngineRestarts restarts_;
  int generation_ = 0;
  std::string defaultUserAgent_;
  std::chrono::steady_clock::duration openingPatience_ = kOpeningPatience;
  std::string engineVersion_;
  TimerHandle liveness_;
  std::optional<std::chrono::steady_clock::time_point> unansweredSince_;  // the liveness question under way
  bool answered_ = false;                                                 // the engine answered since it started
  bool workSinceCheck_ = false;                     // a command went to the engine since the last question
  std::chrono::steady_clock::time_point lastLook_;  // the last look at whether the engine is alive
  std::set<WebView*> views_;
  CookieSync cookieSync_;
  int cookiePushes_ = 0;    // a read of the engine's cookies older than a push is out of date
  int cookieNews_ = 0;      // rises with every sign that the engine's cookies changed
  int cookieNewsRead_ = 0;  // the news that the store has read from the engine
  struct CookieRead {
    long long id = 0;
    int news = 0;    // the news it covers
    int pushes = 0;  // the pushes it follows
  };
  CookieRead readUnderWay_;
  bool pulling_ = false;
  bool pullAgain_ = false;
  std::atomic<bool> pushScheduled_{false};
  std::atomic<bool> storeChangedSincePush_{true};
  int pushesUnderWay_ = 0;
  std::vector<std::function<void()>> afterPushes_;  // waiting for the pushes under way
  TimerHandle restartPause_;
  std::vector<std::function<void()>> afterRestartPause_;  // waiting for restartPause_
  SerialQueue pictureDecoder_;
};

}  // namespace platform
