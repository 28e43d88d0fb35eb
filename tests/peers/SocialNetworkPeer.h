#pragma once
// A loopback fake of the social network's service: the sign-in page (once loaded it sends the
// browser on to the redirect address with a token), graph posts to "me/feed", "me/photos" and
// "APPID/installs" (recorded with their decoded parameters) and "me" (the user's name and id).
// A test can make the next posts fail.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace peers {

class SocialNetworkPeer {
 public:
  struct Post {
    std::string path;  // "me/feed"
    std::map<std::string, std::string> parameters;
  };

  explicit SocialNetworkPeer(std::string token = "peer-token");

  std::string url() const { return http_.url(""); }
  std::vector<Post> posts() const;
  void setFailPosts(bool fail);
  const std::string& token() const { return token_; }

 private:
  testsupport::TestHttpResponse answer(const testsupport::TestHttpRequest& request);

  std::string token_;
  mutable std::mutex mutex_;
  std::vector<Post> posts_;
  bool failPosts_ = false;
  testsupport::TestHttpServer http_;
};

}  // namespace peers
