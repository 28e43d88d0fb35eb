/*
 * Keeps the linked accounts and runs the flow that links one. link() makes a random state and
 * shows the connect page; the callback address that ends it goes out through the application and
 * comes in at handleOpenURL, which compares the state and writes the token and secret to the
 * keychain. The accounts are not cached in the session: each question about them reads the
 * keychain item again. The app key has to be set first, since the callback scheme is built from
 * it.
 */
#include "platform/cloud/DropboxSession.h"

#include <cctype>
#include <random>

#include "platform/cloud/OAuth2Session.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/net/PercentEncoding.h"
#include "platform/services/Keychain.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

Guarded<DropboxSession::Hosts>& storedHosts() {
  static Guarded<DropboxSession::Hosts> hosts;
  return hosts;
}

// The linked accounts as the keychain keeps them: {"<user id>": {"token": ..., "secret": ...}}.
Dictionary storedAccounts() {
  // A missing item, text that is not JSON and JSON that is not an object all read as no accounts,
  // so callers need no error path.
  auto text = Keychain::valueForItem(DropboxSession::kKeychainItem);
  auto value = text ? Value::fromJSON(*text) : std::nullopt;
  return value && value->isDictionary() ? value->dictionary() : Dictionary{};
}

std::string randomState() {
  std::random_device source;
  // Both bounds are inclusive, so 0 to 15 covers the sixteen digits exactly; 32 of them make a
  // state of 128 bits.
  std::uniform_int_distribution<int> digit(0, 15);
  std::string state;
  for (int i = 0; i < 32; ++i) state += "0123456789abcdef"[digit(source)];
  return state;
}

std::string lowered(std::string text) {
  // tolower is undefined for negative values other than EOF, hence the step through unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void DropboxSession::setHosts(Hosts hosts) { storedHosts().set(std::move(hosts)); }

DropboxSession::Hosts DropboxSession::hosts() { return storedHosts().get(); }

DropboxSession& DropboxSession::shared() {
  static DropboxSession session;
  return session;
}

void DropboxSession::setAppKeyAndSecret(std::string key, std::string secret) {
  appKey_ = std::move(key);
  appSecret_ = std::move(secret);
}

bool DropboxSession::isLinked() const { return !userIds().empty(); }

std::vector<std::string> DropboxSession::userIds() const {
  std::vector<std::string> ids;
  for (const auto& [id, account] : storedAccounts()) {
    // An entry lacking its token or secret is left out, so isLinked() is false when only such
    // entries remain.
    if (credentialStoreForUserId(id)) ids.push_back(id);
  }
  return ids;
}

std::optional<DropboxCredentials> DropboxSession::credentialStoreForUserId(const std::string& userId) const {
  auto accounts = storedAccounts();
  auto it = accounts.find(userId);
  if (it == accounts.end() || !it->second.isDictionary()) return std::nullopt;
  DropboxCredentials credentials{userId, it->second["token"].stringValue().value_or(""),
                                 it->second["secret"].stringValue().value_or("")};
  if (credentials.accessToken.empty() || credentials.accessTokenSecret.empty()) return std::nullopt;
  return credentials;
}

void DropboxSession::unlinkAll() { Keychain::removeItem(kKeychainItem); }

std::string DropboxSession::callbackScheme() const { return "db-" + lowered(appKey_); }

void DropboxSession::link() {
  if (linkScreen_) return;
  if (appKey_.empty()) {
    logWarning("Dropbox cannot link: the application has no key");
    return;
  }
  // Set before the address is built, because the address carries it. It stays until a matching
  // callback or a cancel clears it.
  pendingState_ = randomState();
  connectURL_ = hosts().web + "/1/connect?" +
                formEncode({{"k", appKey_}, {"state", pendingState_}, {"callback", callbackScheme() + "://1/connect"}});
  std::string prefix = callbackScheme() + "://";
  // The prefix is already lower case, so only the address needs lowering. For an address shorter
  // than the prefix substr returns what there is, which then does not match.
  linkScreen_ = std::make_shared<OAuth2SignInScreen>(
      connectURL_, [prefix](const std::string& url) { return lowered(url.substr(0, prefix.size())) == prefix; }, "");
  // The screen is let go only after its own call has returned.
  linkScreen_->onRedirect = [this](const std::string& callback) {
    RunLoop::main().performOnMainThread([this, callback] {
      // pendingState_ is kept here, unlike on a cancel, because handleOpenURL still has to compare
      // it with the callback's state.
      linkScreenClosed();
      Application::shared().openURLFromApplication(callback, "");
    });
  };
  linkScreen_->onCancel = [this] {
    RunLoop::main().performOnMainThread([this] {
      pendingState_.clear();
      linkScreenClosed();
    });
  };
  linkScreen_->presentOnRootScreen();
}

void DropboxSession::linkScreenClosed() {
  OAuth2SignInScreen::dismissFromRootScreen();
  linkScreen_.reset();
}

bool DropboxSession::handleOpenURL(const std::string& url) {
  if (appKey_.empty()) return false;
  std::string prefix = callbackScheme() + "://";
  if (lowered(url.substr(0, prefix.size())) != prefix) return false;
  // Read as written: a URL parser would take the host "1" for an IPv4 address.
  std::string_view rest = std::string_view(url).substr(prefix.size());
  constexpr std::string_view kConnect = "1/connect";
  // "1/connect" and "1/connect?uid=7" go on. "1/connected" has the application's scheme but is no
  // link answer, so it is taken without any effect.
  if (!rest.starts_with(kConnect) || (rest.size() > kConnect.size() && rest[kConnect.size()] != '?')) return true;
  auto state = queryField(url, "state");
  // The check for an empty pendingState_ keeps a callback with an empty state from matching while
  // no link is in progress.
  if (pendingState_.empty() || !state || *state != pendingState_) {
    logWarning("Dropbox callback ignored: it does not answer the link in progress");
    return true;
  }
  // A state counts once: the same callback arriving again finds it empty and is ignored.
  pendingState_.clear();
  if (linkScreen_) linkScreenClosed();
  auto token = queryField(url, "oauth_token").value_or("");
  auto secret = queryField(url, "oauth_token_secret").value_or("");
  auto userId = queryField(url, "uid").value_or("");
  if (token.empty() || secret.empty() || userId.empty()) return true;  // the user declined
  // The whole dictionary is read, changed and written back, so other accounts stay and a user id
  // linked again gets its new token and secret.
  Dictionary accounts = storedAccounts();
  accounts[userId] = Value(Dictionary{{"token", Value(token)}, {"secret", Value(secret)}});
  if (!Keychain::setValueForItem(kKeychainItem, Value(accounts).toJSON())) {
    logWarning("Dropbox account not linked: the keychain file could not be written");
  }
  return true;
}

std::string DropboxSession::authorizationHeader(const DropboxCredentials& credentials) const {
  // Each value is encoded inside its quotes. For the signature the two secrets are joined with the
  // ampersand first and then encoded as one value.
  auto quoted = [](const std::string& value) { return "\"" + percentEncodeQueryComponent(value) + "\""; };
  return "OAuth oauth_version=\"1.0\", oauth_signature_method=\"PLAINTEXT\", oauth_consumer_key=" + quoted(appKey_) +
         ", oauth_token=" + quoted(credentials.accessToken) +
         ", oauth_signature=" + quoted(appSecret_ + "&" + credentials.accessTokenSecret);
}

}  // namespace platform
