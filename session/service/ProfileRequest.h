#pragma once
// The session request: one HTTP GET of "/AppsProfile" on the product's web service, whose JSON
// reply (the session profile) names the rendering server and the values the session header
// carries. Runs asynchronously; its outcome arrives on the main run loop. Create, start and
// destroy it on the main thread; destroying it cancels the request. The whole request has one
// deadline (however the bytes trickle in), and a reply above kMaxReplyBytes is refused as it
// arrives.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/SharedDefaultsKeys.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"

namespace tandor {

struct ProfileFailure {
  enum class Kind {
    Network,   // no answer: the host was not found or refused, the time-out passed, the link broke
    BadReply,  // an answer that is not a JSON object naming a rendering host ("h"), or too large
  };
  Kind kind = Kind::Network;
  std::string message;
};

class ProfileRequest {
 public:
  static constexpr double kTimeoutSeconds = 30.0;
  static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

  explicit ProfileRequest(double timeoutSeconds = kTimeoutSeconds);
  ~ProfileRequest();
  ProfileRequest(const ProfileRequest&) = delete;
  ProfileRequest& operator=(const ProfileRequest&) = delete;

  // The profile: every entry of the reply's object. "sc", when present, is already stored.
  std::function<void(const platform::Dictionary& profileData)> onProfile;
  std::function<void(const ProfileFailure& failure)> onFailed;

  // Sends the request to the web service named by serviceHost(). A request object sends once:
  // calls while it runs or after it ended do nothing.
  void start();
  bool isRunning() const { return task_ != nullptr; }
  // Stops the request; no callback follows.
  void cancel();

  // "http://<host>/AppsProfile?appid=firefox_iphone4&mode=ipad&id=<id>&dt=<model>&rnd=<%f>&host=YES",
  // the values inserted as they are ("NO" for host when no rendering host is asked for).
  static std::string profileURL(const std::string& serviceHost, const std::string& deviceId, const std::string& model,
                                double secondsSince1970, bool requestHost = true);
  // The reply body read as UTF-8 JSON: the object's entries, or nullopt when it is not an object.
  static std::optional<platform::Dictionary> parseReply(std::string_view body);

 private:
  void finish();
  void fail(const ProfileFailure& failure);

  double timeoutSeconds_;
  platform::TimerHandle deadline_;
  bool started_ = false;
  std::shared_ptr<platform::HttpTask> task_;
  std::string body_;
};

}  // namespace tandor
