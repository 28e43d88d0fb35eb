#pragma once
// The shared session of the Dropbox client (Core API 1): the application's key and secret, the
// linked accounts' credentials (an access token and its secret per user id, kept in the keychain
// file), the link flow and the signature of each request.
//
// Linking shows the service's connect page in a sign-in screen; the page ends on the callback
// address "db-<app key>://1/connect?oauth_token=...&oauth_token_secret=...&uid=...&state=...",
// which the screen hands to the application's URL handling, which in turn offers it to
// `handleOpenURL`. A callback without the state of the link in progress links nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/OAuth2SignInScreen.h"

namespace platform {

struct DropboxCredentials {
  std::string userId;
  std::string accessToken;
  std::string accessTokenSecret;
};

class DropboxSession {
 public:
  static constexpr const char* kKeychainItem = "dropbox_linked_accounts";

  struct Hosts {
    std::string api = "https://api.dropbox.com";
    std::string content = "https://api-content.dropbox.com";
    std::string web = "https://www.dropbox.com";
  };
  // Where the client sends its requests: a program option and tests choose a local service.
  static void setHosts(Hosts hosts);
  static Hosts hosts();

  static DropboxSession& shared();

  void setAppKeyAndSecret(std::string key, std::string secret);

  // Whether an account is linked (read afresh from the keychain file).
  bool isLinked() const;
  std::vector<std::string> userIds() const;
  std::optional<DropboxCredentials> credentialStoreForUserId(const std::string& userId) const;
  // Forgets every linked account.
  void unlinkAll();

  // Presents the connect page on the root screen (once while it is up).
  void link();
  // The connect page of the link in progress, empty before a link.
  const std::string& connectURL() const { return connectURL_; }
  const std::shared_ptr<OAuth2SignInScreen>& linkScreen() const { return linkScreen_; }
  // "db-<app key>".
  std::string callbackScheme() const;

  // Takes a callback address of the link flow: true when the address is one (linked or not).
  bool handleOpenURL(const std::string& url);

  // The "Authorization" header value that signs a request for the account (PLAINTEXT).
  std::string authorizationHeader(const DropboxCredentials& credentials) const;

 private:
  DropboxSession() = default;
  void linkScreenClosed();

  std::string appKey_;
  std::string appSecret_;
  std::string pendingState_;
  std::string connectURL_;
  std::shared_ptr<OAuth2SignInScreen> linkScreen_;
};

}  // namespace platform
