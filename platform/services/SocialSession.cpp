/*
 * Takes a session through its sign-in states and sends form-encoded requests to the service.
 * Opening uses the token read at construction, or else hands a sign-in address to the login
 * presenter; the redirect returns through handleOpenURL, which stores the token and opens the
 * session. The handler is told through changeState, which runs it before returning, while the
 * waiting state CreatedOpening is set without telling it. Cancel and coming back to the
 * application can end only a session that is still waiting.
 */
#include "platform/services/SocialSession.h"

#include <filesystem>
#include <mutex>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/PercentEncoding.h"
#include "platform/services/SocialLoginScreen.h"

namespace platform {
namespace {

constexpr const char* kTokenFile = "SocialToken";
constexpr const char* kErrorDomain = "com.social.sdk";
constexpr int kLoginFailedCode = 2;
constexpr const char* kSignInLeft = "The sign-in was left unfinished";
constexpr const char* kSignInCancelled = "The sign-in was cancelled";
constexpr int kRequestFailedCode = 5;

// Guards serviceBase alone; active is read and set without a lock, so its users must keep to one
// thread.
std::mutex serviceMutex;
std::string serviceBase = "http://127.0.0.1:8086";
std::shared_ptr<SocialSession> active;

std::filesystem::path tokenPath() { return AppFolders::library() / kTokenFile; }

// The value of `key` in "a=1&b=2" (percent-decoded).
std::optional<std::string> formValue(const std::string& form, const std::string& key) {
  for (const auto& pair : text::split(form, "&")) {
    // Splitting at the first '=' keeps later ones in the value: "t=a=b" gives "a=b" for "t". A
    // pair without '=' is passed over, and the first match wins.
    auto equals = pair.find('=');
    if (equals != std::string::npos && pair.substr(0, equals) == key) return percentDecode(pair.substr(equals + 1));
  }
  return std::nullopt;
}

std::string formEncode(const Dictionary& parameters) {
  std::string body;
  for (const auto& [key, value] : parameters) {
    if (!body.empty()) body += '&';
    // Strings are sent as they are, because toJSON would put quotes round them; other values
    // travel as JSON text, so the number 5 becomes "5" without quotes.
    std::string text = value.isString() ? value.string() : value.toJSON();
    body += percentEncodeQueryComponent(key) + "=" + percentEncodeQueryComponent(text);
  }
  return body;
}

}  // namespace

void setSocialServiceURL(const std::string& base) {
  std::lock_guard lock(serviceMutex);
  serviceBase = base;
}

std::string socialServiceURL() {
  std::lock_guard lock(serviceMutex);
  return serviceBase;
}

std::optional<std::string> SocialTokenCache::load() {
  auto bytes = readFile(tokenPath());
  // An empty file counts as no token; otherwise a session would start as CreatedTokenLoaded with
  // nothing to send.
  if (!bytes || bytes->empty()) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool SocialTokenCache::save(const std::string& token) {
  std::error_code ec;
  std::filesystem::create_directories(tokenPath().parent_path(), ec);
  if (!writeFileAtomically(tokenPath(), token)) return false;
  std::filesystem::permissions(tokenPath(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               ec);
  // False here means the token was written but its access could not be narrowed to the owner.
  return !ec;
}

void SocialTokenCache::clear() {
  std::error_code ec;
  std::filesystem::remove(tokenPath(), ec);
}

SocialSession::SocialSession(std::string appId, std::vector<std::string> permissions, std::string urlSchemeSuffix,
                             bool useTokenCache)
    : appId_(std::move(appId)), permissions_(std::move(permissions)), urlSchemeSuffix_(std::move(urlSchemeSuffix)) {
  if (useTokenCache) token_ = SocialTokenCache::load();
  if (token_) state_ = SocialSessionState::CreatedTokenLoaded;
}

std::string SocialSession::redirectScheme() const { return "fb" + appId_ + urlSchemeSuffix_; }

void SocialSession::changeState(SocialSessionState state, const std::optional<SocialError>& error) {
  state_ = state;
  if (handler_) {
    // The state is set first, so a handler that asks the session sees the new one. The copy is
    // called because a handler may open the session again, which replaces handler_ while it is
    // still running.
    auto handler = handler_;
    handler(*this, state, error);
  }
}

void SocialSession::openWithCompletionHandler(SocialSessionHandler handler, bool allowLoginUI) {
  handler_ = std::move(handler);
  if (token_) {
    changeState(SocialSessionState::Open);
    return;
  }
  if (!allowLoginUI) {
    changeState(SocialSessionState::ClosedLoginFailed, SocialError{kErrorDomain, kLoginFailedCode, "No cached token"});
    return;
  }
  // Set before the presenter runs, because the presenter can fail the session on the spot when
  // there is no screen; setting it afterwards would overwrite that failure.
  state_ = SocialSessionState::CreatedOpening;
  std::string url = socialServiceURL() + "/dialog/oauth?client_id=" + percentEncodeQueryComponent(appId_) +
                    "&redirect_uri=" + percentEncodeQueryComponent(redirectScheme() + "://authorize") +
                    "&scope=" + percentEncodeQueryComponent(text::join(permissions_, ","));
  if (auto& present = loginPresenter()) present(*this, url);
}

bool SocialSession::handleOpenURL(const std::string& url) {
  if (!text::startsWith(url, redirectScheme() + "://")) return false;
  auto hash = url.find('#');
  auto token = hash == std::string::npos ? std::nullopt : formValue(url.substr(hash + 1), "access_token");
  if (!token || token->empty()) {
    changeState(SocialSessionState::ClosedLoginFailed, SocialError{kErrorDomain, kLoginFailedCode, "Sign-in failed"});
    return true;
  }
  token_ = token;
  // The result is not used: a token that cannot be cached still opens this session.
  SocialTokenCache::save(*token);
  changeState(SocialSessionState::Open);
  return true;
}

void SocialSession::closeAndClearTokenInformation() {
  // Unlike close, this has no check for a closed session, so the cached token is removed and the
  // handler hears Closed even then.
  token_.reset();
  SocialTokenCache::clear();
  changeState(SocialSessionState::Closed);
}

void SocialSession::close() {
  if (isClosed()) return;
  token_.reset();
  changeState(SocialSessionState::Closed);
}

void SocialSession::handleDidBecomeActive() {
  if (state_ != SocialSessionState::CreatedOpening || isSocialLoginScreenShown(*this)) return;
  changeState(SocialSessionState::ClosedLoginFailed, SocialError{kErrorDomain, kLoginFailedCode, kSignInLeft});
}

void SocialSession::cancelSignIn() {
  // A cancel that comes after the session has opened or failed changes nothing.
  if (state_ != SocialSessionState::CreatedOpening) return;
  changeState(SocialSessionState::ClosedLoginFailed, SocialError{kErrorDomain, kLoginFailedCode, kSignInCancelled});
}

std::shared_ptr<SocialSession> SocialSession::activeSession() { return active; }
void SocialSession::setActiveSession(std::shared_ptr<SocialSession> session) { active = std::move(session); }

void SocialSession::openActiveSessionWithReadPermissions(const std::string& appId, std::vector<std::string> permissions,
                                                         bool allowLoginUI, SocialSessionHandler handler) {
  auto session = std::make_shared<SocialSession>(appId, std::move(permissions), "");
  // Made active before opening, since the handler may run inside the call below and ask for
  // activeSession. This also keeps the session alive during sign-in, as the login screen holds it
  // only weakly.
  setActiveSession(session);
  session->openWithCompletionHandler(std::move(handler), allowLoginUI);
}

std::function<void(SocialSession&, const std::string&)>& SocialSession::loginPresenter() {
  static std::function<void(SocialSession&, const std::string&)> presenter = presentSocialLoginScreen;
  return presenter;
}

std::shared_ptr<HttpTask> SocialRequest::startWithGraphPath(const SocialSession* session, const std::string& graphPath,
                                                            const Dictionary& parameters, const std::string& method,
                                                            Completion completion) {
  Dictionary sent = parameters;
  // The session's token replaces any "access_token" among the parameters; without a session or
  // token they go out unchanged.
  if (session && session->accessToken()) sent["access_token"] = Value(*session->accessToken());
  HttpRequest request;
  request.method = method;
  request.url = socialServiceURL() + "/" + graphPath;
  request.timeoutSeconds = 30;
  request.handleCookies = false;
  if (method == "GET") {
    request.url += "?" + formEncode(sent);
  } else {
    request.body = formEncode(sent);
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  }
  // The callbacks run after this function has returned, so the body, status and completion live in
  // shared storage. The body arrives in pieces and is parsed only once finished.
  auto received = std::make_shared<std::string>();
  auto status = std::make_shared<long>(0);
  auto done = std::make_shared<Completion>(std::move(completion));
  HttpCallbacks callbacks;
  callbacks.onResponse = [status](const HttpResponse& response) { *status = response.statusCode; };
  callbacks.onData = [received](std::string_view bytes) { received->append(bytes); };
  callbacks.onFinished = [received, status, done] {
    auto result = Value::fromJSON(*received);
    // Success needs both a status from 200 to 299 and a body that parses as JSON, so a 200 with an
    // unreadable body is reported as "The request failed (200)".
    if (*status < 200 || *status >= 300 || !result) {
      (*done)(Value(),
              SocialError{kErrorDomain, kRequestFailedCode, "The request failed (" + std::to_string(*status) + ")"});
      return;
    }
    (*done)(*result, std::nullopt);
  };
  callbacks.onFailed = [done](const HttpError& error) {
    (*done)(Value(), SocialError{kErrorDomain, kRequestFailedCode, error.message});
  };
  return HttpClient::shared().start(std::move(request), std::move(callbacks));
}

}  // namespace platform
