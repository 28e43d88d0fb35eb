#pragma once
// The configuration profile's requests to the product's web service. Each request carries a tag
// ("1" to "20000", then "0" again) under which its body is gathered until it ends; a request
// still running under the same tag is replaced. A successful reply is read as a JSON object and
// handed on; a failed one, an error page and one far larger than any profile are dropped, so that
// the values taken before stay.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "browser/address/CustomURLConnection.h"
#include "platform/foundation/Value.h"

namespace tandor {

class ProfileConnections final : public CustomURLConnectionDelegate {
 public:
  // `onProfile` gets each reply read, an empty profile for a body that is no JSON object.
  explicit ProfileConnections(std::function<void(const platform::Dictionary&)> onProfile);
  ProfileConnections(const ProfileConnections&) = delete;
  ProfileConnections& operator=(const ProfileConnections&) = delete;

  // Asks for the profile under the next tag.
  void sendProfileRequest();
  void startAsyncLoadTag(const std::string& url, const std::string& tag);
  // The body gathered so far for the connection, or nullptr.
  const std::string* dataForConnection(const CustomURLConnection& connection) const;
  void connectionDidReceiveResponse(CustomURLConnection& connection, const platform::HttpResponse& response) override;
  void connectionDidReceiveData(CustomURLConnection& connection, std::string_view data) override;
  void connectionDidFinishLoading(CustomURLConnection& connection) override;
  void connectionDidFailWithError(CustomURLConnection& connection, const platform::HttpError& error) override;
  void releaseConnection(CustomURLConnection& connection);

  // The bodies gathered, by the tags of the requests still running.
  const std::map<std::string, std::string>& receivedData() const { return receivedData_; }
  int connectioncount() const { return connectioncount_; }
  void setConnectioncount(int count) { connectioncount_ = count; }
  // The last reply read.
  const platform::Dictionary& profiledict() const { return profiledict_; }

 private:
  std::function<void(const platform::Dictionary&)> onProfile_;
  std::map<std::string, std::shared_ptr<CustomURLConnection>> connections_;
  std::map<std::string, std::string> receivedData_;
  int connectioncount_ = 0;
  platform::Dictionary profiledict_;
};

}  // namespace tandor
