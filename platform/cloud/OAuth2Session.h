#pragma once
// An OAuth2 session of a cloud service: the authorization page address with its redirect, the
// authorization-code grant and the refresh grant against the service's token address, and the
// tokens they give. Answers arrive on the main run loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpTypes.h"

namespace platform {

// What a token answer hands out: an access token always; a refresh token and the user's e-mail
// when the answer names them.
struct OAuth2Tokens {
  std::string accessToken;
  std::optional<std::string> refreshToken;
  std::optional<std::string> userEmail;
};

// The JSON answer of the token address; nullopt when it carries no access token.
std::optional<OAuth2Tokens> parseOAuth2TokenReply(std::string_view json);

struct OAuth2Config {
  std::string authorizeURL;  // the page the user signs in on
  std::string tokenURL;      // where codes and refresh tokens are exchanged
  std::string clientId;
  std::string clientSecret;
  std::string redirectURI;
  std::string scope;  // blank-separated; empty for none
};

class OAuth2Session : public std::enable_shared_from_this<OAuth2Session> {
 public:
  // nullopt on success, else the error.
  using Completion = std::function<void(const std::optional<HttpError>&)>;

  explicit OAuth2Session(OAuth2Config config) : config_(std::move(config)) {}

  const OAuth2Config& config() const { return config_; }
  void setConfig(OAuth2Config config) { config_ = std::move(config); }

  // The address of the sign-in page, asking for a code sent to the redirect address.
  std::string authorizationURL() const;
  // Whether a navigation goes to the redirect address (the sign-in page's answer).
  bool isRedirect(const std::string& url) const;
  // The "code" of a redirect address; nullopt when it carries none (the user refused).
  static std::optional<std::string> codeFromRedirect(const std::string& url);

  // Exchanges the code of a redirect address for tokens.
  void performAuthorizationCodeGrant(const std::string& redirectURL, Completion done);
  // Trades the refresh token for new tokens (the service may hand out a new refresh token).
  void refreshTokens(Completion done);

  const std::string& accessToken() const { return accessToken_; }
  void setAccessToken(std::string token) { accessToken_ = std::move(token); }
  const std::string& refreshToken() const { return refreshToken_; }
  void setRefreshToken(std::string token) { refreshToken_ = std::move(token); }
  // The signed-in user's e-mail when the token answer names one.
  const std::string& userEmail() const { return userEmail_; }
  void setUserEmail(std::string email) { userEmail_ = std::move(email); }
  bool canAuthorize() const { return !accessToken_.empty() || !refreshToken_.empty(); }
  void clearTokens();

 private:
  void requestTokens(std::string form, Completion done);

  // Completions waiting for the refresh in flight: requests refused at the same time share one
  // refresh, since the service honours each refresh token once.
  std::vector<Completion> refreshWaiters_;

  OAuth2Config config_;
  std::string accessToken_;
  std::string refreshToken_;
  std::string userEmail_;
};

// "name=value&..." with each part percent-encoded.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);
// The decoded value of the first query field `name` of an address; nullopt when there is none or
// it does not decode.
std::optional<std::string> queryField(const std::string& url, std::string_view name);

}  // namespace platform
