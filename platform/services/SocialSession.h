#pragma once
// The social network's client: a session made from an application id, with a token cache (a
// private file) and a state, opened with the cached token or through the service's sign-in
// page in a web view, whose redirect to "fb" + application id carries the token. Requests go by
// graph path, parameters and HTTP method to the service's host, carrying the token; each
// answer (JSON) or error comes back on the main run loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"

namespace platform {

enum class SocialSessionState : int {
  Created = 0,
  CreatedTokenLoaded = 1,
  CreatedOpening = 2,
  Open = 513,
  OpenTokenExtended = 514,
  ClosedLoginFailed = 257,
  Closed = 258,
};

struct SocialError {
  std::string domain;
  int code = 0;
  std::string localizedDescription;
};

class SocialSession;
using SocialSessionHandler = std::function<void(SocialSession&, SocialSessionState, const std::optional<SocialError>&)>;

// Where the service lives ("http://host:port"); the sign-in page is "/dialog/oauth" there.
void setSocialServiceURL(const std::string& base);
std::string socialServiceURL();

// The cached token: a private file (mode 0600) in the library folder.
class SocialTokenCache {
 public:
  static std::optional<std::string> load();
  static bool save(const std::string& token);
  static void clear();
};

class SocialSession : public std::enable_shared_from_this<SocialSession> {
 public:
  // With `useTokenCache` a cached token is loaded at once: the state is then CreatedTokenLoaded.
  SocialSession(std::string appId, std::vector<std::string> permissions, std::string urlSchemeSuffix,
                bool useTokenCache = true);

  const std::string& appId() const { return appId_; }
  SocialSessionState state() const { return state_; }
  bool isClosed() const {
    return state_ == SocialSessionState::Closed || state_ == SocialSessionState::ClosedLoginFailed;
  }
  bool isOpen() const { return state_ == SocialSessionState::Open || state_ == SocialSessionState::OpenTokenExtended; }
  const std::optional<std::string>& accessToken() const { return token_; }
  // The scheme of the sign-in redirect: "fb" + application id + suffix.
  std::string redirectScheme() const;

  // Opens with the cached token at once; without one, through the sign-in page when
  // `allowLoginUI`, else it fails. The handler hears every later state change too.
  void openWithCompletionHandler(SocialSessionHandler handler, bool allowLoginUI = true);
  // The sign-in page's redirect: true when the address was this session's; then the session
  // opens with its token (or fails without one).
  bool handleOpenURL(const std::string& url);
  void closeAndClearTokenInformation();
  // Ends the session and keeps the cached token, so that the next session opens with it: the
  // state becomes Closed and the handler hears it. A closed session stays as it is.
  void close();
  // The application became active again: a sign-in still waiting whose page is no longer on
  // screen was left unfinished, and ends as failed. A sign-in page still shown is left to finish.
  void handleDidBecomeActive();
  // The person cancelled the sign-in page: a sign-in still waiting ends as failed.
  void cancelSignIn();
  // Sets the state and tells the handler; for the platform's own events and for tests.
  void changeState(SocialSessionState state, const std::optional<SocialError>& error = std::nullopt);

  static std::shared_ptr<SocialSession> activeSession();
  static void setActiveSession(std::shared_ptr<SocialSession> session);
  // Makes a session for `appId` the active one and opens it.
  static void openActiveSessionWithReadPermissions(const std::string& appId, std::vector<std::string> permissions,
                                                   bool allowLoginUI, SocialSessionHandler handler);

  // Shows the sign-in page; the platform's part, replaceable by tests.
  static std::function<void(SocialSession&, const std::string& signInURL)>& loginPresenter();

 private:
  std::string appId_;
  std::vector<std::string> permissions_;
  std::string urlSchemeSuffix_;
  SocialSessionState state_ = SocialSessionState::Created;
  std::optional<std::string> token_;
  SocialSessionHandler handler_;
};

// One request to the service: graph path, parameters, HTTP method.
class SocialRequest {
 public:
  using Completion = std::function<void(const Value& result, const std::optional<SocialError>& error)>;
  static std::shared_ptr<HttpTask> startWithGraphPath(const SocialSession* session, const std::string& graphPath,
                                                      const Dictionary& parameters, const std::string& method,
                                                      Completion completion);
};

}  // namespace platform
