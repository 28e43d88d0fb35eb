/*
 * Answers a small set of social network requests from an HTTP server's handler. One answer method
 * routes by path: sign-in and user requests get fixed replies, while posts are decoded and
 * recorded under a mutex that the test's calls share.
 */
#include "tests/peers/SocialNetworkPeer.h"

#include "platform/foundation/Text.h"
#include "platform/net/PercentEncoding.h"

namespace peers {
namespace {

std::map<std::string, std::string> formFields(const std::string& form) {
  std::map<std::string, std::string> fields;
  for (const auto& pair : platform::text::split(form, "&")) {
    auto equals = pair.find('=');
    // Pairs without an equals sign are skipped, and a repeated name keeps its last value.
    if (equals == std::string::npos) continue;
    auto plusDecoded = [](std::string text) {
      // Pluses are replaced before percent-decoding, so an escaped plus survives: "a+b%2Bc"
      // becomes "a b+c".
      for (auto& c : text) c = c == '+' ? ' ' : c;
      return platform::percentDecode(text).value_or(text);
    };
    fields[plusDecoded(pair.substr(0, equals))] = plusDecoded(pair.substr(equals + 1));
  }
  return fields;
}

}  // namespace

// http_ is the last member, so the mutex and the post list exist before its handler can run and
// are destroyed after it.
SocialNetworkPeer::SocialNetworkPeer(std::string token)
    : token_(std::move(token)),
      http_([this](const testsupport::TestHttpRequest& request) { return answer(request); }) {}

std::vector<SocialNetworkPeer::Post> SocialNetworkPeer::posts() const {
  std::lock_guard lock(mutex_);
  return posts_;
}

void SocialNetworkPeer::setFailPosts(bool fail) {
  std::lock_guard lock(mutex_);
  failPosts_ = fail;
}

testsupport::TestHttpResponse SocialNetworkPeer::answer(const testsupport::TestHttpRequest& request) {
  auto question = request.target.find('?');
  std::string path = request.target.substr(0, question);
  std::string query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
  if (path == "/dialog/oauth") {
    std::string redirect = formFields(query)["redirect_uri"];
    return {200,
            {{"Content-Type", "text/html"}},
            "<html><body>Sign in<script>window.addEventListener('load', function () { setTimeout(function () {"
            " location.href = \"" +
                redirect + "#access_token=" + token_ +
                "&expires_in=3600\"; }, 0); });"
                "</script></body></html>"};
  }
  if (path == "/me") return testsupport::jsonAnswer(200, R"({"name":"Peer User","id":"4242"})");
  // The length test demands something before the suffix: "/123/installs" passes, while "/installs"
  // alone does not.
  const bool install = path.size() > std::string("/installs").size() && platform::text::endsWith(path, "/installs");
  if (request.method == "POST" && (path == "/me/feed" || path == "/me/photos" || install)) {
    std::lock_guard lock(mutex_);
    // Recorded before the failure check, so posts() also shows the posts that were answered with
    // an error.
    posts_.push_back({path.substr(1), formFields(request.body)});
    if (failPosts_) return testsupport::jsonAnswer(500, R"({"error":{"message":"failed"}})");
    if (install) return testsupport::jsonAnswer(200, R"({"success":true})");
    // The id is the number of posts recorded so far, counting failed ones and installs.
    return testsupport::jsonAnswer(200, R"({"id":"post_)" + std::to_string(posts_.size()) + "\"}");
  }
  return testsupport::jsonAnswer(404, R"({"error":{"message":"unknown path"}})");
}

}  // namespace peers
