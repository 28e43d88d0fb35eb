/*
 * Holds four plain values that can be changed after construction and can pass through a keyed
 * archive, where encodeWithCoder and initWithCoder mirror each other.
 */
#pragma once
// A publisher's settings: the address fragment they apply to, a tracking id and the remote
// session's modes for its pages.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/KeyedArchive.h"

namespace tandor {

class PublisherObject : public platform::Archivable {
 public:
  // archiveClass answers this same constant, so the name known to the type and the one an instance
  // reports can't differ.
  static constexpr const char* archiveClassName = "PublisherObject";

  PublisherObject() = default;
  // Three of the four arguments are texts, so swapped ones still compile. The order also differs
  // from the reply's columns: parsePublisherSetting passes fields 0, 3, 2 and 1.
  PublisherObject(std::string url, std::string tracking, std::int32_t navigation, std::string autoFlash)
      : urlString_(std::move(url)),
        trackingID_(std::move(tracking)),
        navigationMode_(navigation),
        autoFlashMode_(std::move(autoFlash)) {}

  static std::shared_ptr<PublisherObject> initWithCoder(platform::KeyedUnarchiver& coder);
  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;

  const std::string& urlString() const { return urlString_; }
  void setUrlString(const std::string& url) { urlString_ = url; }
  const std::string& trackingID() const { return trackingID_; }
  void setTrackingID(const std::string& id) { trackingID_ = id; }
  std::int32_t navigationMode() const { return navigationMode_; }
  void setNavigationMode(std::int32_t mode) { navigationMode_ = mode; }
  const std::string& autoFlashMode() const { return autoFlashMode_; }
  void setAutoFlashMode(const std::string& mode) { autoFlashMode_ = mode; }

 private:
  std::string urlString_;
  std::string trackingID_;
  // Zero is also what parsePublisherSetting uses for a field that is no number.
  std::int32_t navigationMode_ = 0;
  std::string autoFlashMode_;
};

}  // namespace tandor
