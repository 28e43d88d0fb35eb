/*
 * Carries an OAuth2 session from the sign-in address to its tokens and renews them later. The
 * redirect's code or the stored refresh token is turned into a form, and both kinds go through
 * requestTokens, which posts the form, reads the JSON answer and stores the tokens before it
 * reports. Refreshes asked for while one is running share its answer. The callbacks hold the
 * session weakly, so it has to be owned by a shared_ptr for tokens to arrive. The form and query
 * helpers here also serve the Dropbox link flow.
 */
#include "platform/cloud/OAuth2Session.h"

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PercentEncoding.h"
#include "platform/net/Url.h"

namespace platform {

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Separates by whether anything was written yet: {a, 1} and {b, 2} give "a=1&b=2", and no
    // fields give an empty string.
    if (!out.empty()) out += '&';
    out += percentEncodeQueryComponent(name) + "=" + percentEncodeQueryComponent(value);
  }
  return out;
}

std::optional<OAuth2Tokens> parseOAuth2TokenReply(std::string_view json) {
  auto answer = Value::fromJSON(json);
  const Value* access = answer ? answer->find("access_token") : nullptr;
  // Only the access token is required. The refresh token and the email stay without a value when
  // absent or not strings, which requestTokens takes as "keep the old one".
  if (!access || !access->isString() || access->string().empty()) return std::nullopt;
  OAuth2Tokens tokens{.accessToken = access->string()};
  if (const Value* refresh = answer->find("refresh_token"); refresh && refresh->isString()) {
    tokens.refreshToken = refresh->string();
  }
  if (const Value* email = answer->find("email"); email && email->isString()) tokens.userEmail = email->string();
  return tokens;
}

std::string OAuth2Session::authorizationURL() const {
  std::vector<std::pair<std::string, std::string>> fields = {
      {"response_type", "code"}, {"client_id", config_.clientId}, {"redirect_uri", config_.redirectURI}};
  if (!config_.scope.empty()) fields.emplace_back("scope", config_.scope);
  // An authorize address that already has a query is continued with "&", so its own fields are
  // kept.
  char joiner = config_.authorizeURL.find('?') == std::string::npos ? '?' : '&';
  return config_.authorizeURL + joiner + formEncode(fields);
}

bool OAuth2Session::isRedirect(const std::string& url) const {
  // Every address starts with an empty string, so without the first test a session with no
  // redirect address would take any page for its redirect.
  return !config_.redirectURI.empty() && url.starts_with(config_.redirectURI);
}

// Returns the first field of that name, decoded. For "code" in "codes=1&code=a%20b" the first
// field fails because "s" and not "=" follows the name, and the second gives "a b". "code=" gives
// an empty string, while a bare "code" counts as absent.
std::optional<std::string> queryField(const std::string& url, std::string_view name) {
  auto parsed = Url::parse(url);
  if (!parsed) return std::nullopt;
  // This view points into parsed, which must outlive the loop.
  std::string_view query = parsed->query();
  while (!query.empty()) {
    auto end = query.find('&');
    std::string_view field = query.substr(0, end);
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == '=') {
      return percentDecode(field.substr(name.size() + 1));
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::string> OAuth2Session::codeFromRedirect(const std::string& url) {
  auto code = queryField(url, "code");
  if (code && !code->empty()) return code;
  return std::nullopt;
}

// The configuration stays, so the session can sign in again; until then refreshTokens fails at
// once for want of a refresh token.
void OAuth2Session::clearTokens() {
  accessToken_.clear();
  refreshToken_.clear();
  userEmail_.clear();
}

void OAuth2Session::performAuthorizationCodeGrant(const std::string& redirectURL, Completion done) {
  auto code = codeFromRedirect(redirectURL);
  if (!code) {
    // Here done runs before the method returns, unlike after a request.
    done(HttpError{kHttpErrorBadURL, "The sign-in page answered without an authorization code."});
    return;
  }
  requestTokens(formEncode({{"grant_type", "authorization_code"},
                            {"code", *code},
                            {"client_id", config_.clientId},
                            {"client_secret", config_.clientSecret},
                            {"redirect_uri", config_.redirectURI}}),
                std::move(done));
}

void OAuth2Session::refreshTokens(Completion done) {
  if (refreshToken_.empty()) {
    done(HttpError{kHttpErrorUnknown, "No refresh token."});
    return;
  }
  refreshWaiters_.push_back(std::move(done));
  // Only the first waiter starts a request. Three calls in a row make one request, and its outcome
  // is given to all three.
  if (refreshWaiters_.size() > 1) return;
  auto finished = [self = weak_from_this()](const std::optional<HttpError>& error) {
    auto session = self.lock();
    if (!session) return;
    // The list is emptied before the waiters run, so a waiter that calls refreshTokens again
    // becomes the first of a new round and starts its own request.
    auto waiters = std::move(session->refreshWaiters_);
    session->refreshWaiters_.clear();
    for (auto& waiter : waiters) waiter(error);
  };
  requestTokens(formEncode({{"grant_type", "refresh_token"},
                            {"refresh_token", refreshToken_},
                            {"client_id", config_.clientId},
                            {"client_secret", config_.clientSecret}}),
                std::move(finished));
}

void OAuth2Session::requestTokens(std::string form, Completion done) {
  HttpRequest request;
  request.url = config_.tokenURL;
  request.method = "POST";
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = std::move(form);
  request.handleCookies = false;
  struct State {
    HttpResponse response;
    std::string body;
  };
  // The callbacks share this state, since the answer's head and body arrive in separate calls.
  auto state = std::make_shared<State>();
  HttpCallbacks callbacks;
  callbacks.onResponse = [state](const HttpResponse& response) { state->response = response; };
  // The body may come in several pieces, so it is read as JSON only in onFinished.
  callbacks.onData = [state](std::string_view bytes) { state->body.append(bytes); };
  callbacks.onFailed = [done](const HttpError& error) { done(error); };
  callbacks.onFinished = [self = weak_from_this(), state, done] {
    auto session = self.lock();
    if (!session) return;
    // A refusing status and a successful answer without an access token end the same way, and the
    // stored tokens stay untouched.
    auto tokens = state->response.isSuccess() ? parseOAuth2TokenReply(state->body) : std::nullopt;
    if (!tokens) {
      done(HttpError{kHttpErrorBadServerResponse,
                     "The token exchange was refused (status " + std::to_string(state->response.statusCode) + ")."});
      return;
    }
    session->accessToken_ = std::move(tokens->accessToken);
    // A refresh answer may omit the refresh token; the old one then stays, or the next refresh
    // would have nothing to send.
    if (tokens->refreshToken) session->refreshToken_ = std::move(*tokens->refreshToken);
    if (tokens->userEmail) session->userEmail_ = std::move(*tokens->userEmail);
    // Called after the tokens are stored, so the receiver can use them right away.
    done(std::nullopt);
  };
  HttpClient::shared().start(std::move(request), std::move(callbacks));
}

}  // namespace platform
