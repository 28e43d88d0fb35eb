#pragma once
// One remembered location: an address, its title and how often it finished loading. The
// element of the history dictionary, the older bookmark list and the suggestion rows;
// `historyIndex` is its position in a tab's history when it stands for such an entry, else -1.
#include <memory>
#include <string>

#include "platform/foundation/KeyedArchive.h"

namespace tandor {

class WebLocationObject : public platform::Archivable {
 public:
  static constexpr const char* archiveClassName = "WebLocationObject";
  // The archive's field names.
  static constexpr const char* kUrlField = "url";
  static constexpr const char* kTitleField = "title";
  static constexpr const char* kFrequencyField = "frequency";

  WebLocationObject() = default;
  WebLocationObject(std::string url, std::string title, int frequency = 0)
      : frequency_(frequency), weburl_(std::move(url)), webtitle_(std::move(title)) {}

  static std::shared_ptr<WebLocationObject> initWithCoder(platform::KeyedUnarchiver& coder);
  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // The address and title only: no visits, no history position.
  std::shared_ptr<WebLocationObject> copy() const { return std::make_shared<WebLocationObject>(weburl_, webtitle_); }

  int frequency() const { return frequency_; }
  void setFrequency(int frequency) { frequency_ = frequency; }
  const std::string& weburl() const { return weburl_; }
  void setWeburl(const std::string& url) { weburl_ = url; }
  const std::string& webtitle() const { return webtitle_; }
  void setWebtitle(const std::string& title) { webtitle_ = title; }
  int historyIndex() const { return historyIndex_; }
  void setHistoryIndex(int index) { historyIndex_ = index; }

 private:
  int frequency_ = 0;
  std::string weburl_;
  std::string webtitle_;
  int historyIndex_ = -1;
};

}  // namespace tandor
