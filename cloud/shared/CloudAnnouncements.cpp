/*
 * Turns what a cloud account has to say into notifications on the default center, or into an
 * alert. The functions keep no state and pass the poster on as the notification's sender. A play
 * request also carries its token, which tokenValue() first turns into a dictionary.
 */
#include "cloud/shared/CloudAnnouncements.h"

#include "common/IListProvider.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"

namespace tandor {

platform::Value tokenValue(FileToken& token) {
  return platform::Value(platform::Dictionary{{kTokenURLKey, platform::Value(token.getURL())},
                                              {kTokenSerializedKey, platform::Value(token.getSerializedToken())},
                                              {kTokenNameKey, platform::Value(token.getDescriptiveName())},
                                              {kTokenFileIdKey, platform::Value(token.getFileId())}});
}

void postShowActivity(const void* poster, const std::string& message) {
  platform::NotificationCenter::defaultCenter().post(kShowActivityViewNotification, poster,
                                                     {{kMessageKey, platform::Value(message)}});
}

void postHideActivity(const void* poster) {
  platform::NotificationCenter::defaultCenter().post(kHideActivityViewNotification, poster);
}

void postListUpdate(const void* poster) {
  platform::NotificationCenter::defaultCenter().post(ListProviderUpdateNotification, poster);
}

void postStartPlayStream(const void* poster, FileToken& token) {
  // The token's dictionary is nested: a receiver takes kStreamTokenKey from the info first, then
  // the URL, name and other answers from that.
  platform::NotificationCenter::defaultCenter().post(kStartPlayStreamNotification, poster,
                                                     {{kStreamTokenKey, tokenValue(token)}});
}

void showAccountAlert(const std::string& title, const std::string& message) {
  // The title is looked up in the string table here, but the message is shown as passed, so
  // callers localize and fill it beforehand.
  auto alert = std::make_shared<platform::AlertView>(platform::localized(title), message, nullptr,
                                                     platform::localized("Dismiss"));
  alert->setTag(kFileInformationAlertTag);
  alert->show();
}

}  // namespace tandor
