#pragma once
// What the cloud accounts tell the file manager: busy notices, the end of an operation, changed
// rows, a file ready to be played (its token travels as a dictionary of the token's answers) and
// an alert of the account's own title.
#include <memory>
#include <string>

#include "files/tokens/FileToken.h"
#include "platform/foundation/Value.h"

namespace tandor {

inline constexpr const char* kStartPlayStreamNotification = "startPlayStream";
inline constexpr const char* kStreamTokenKey = "token";
// The keys of a token's dictionary.
inline constexpr const char* kTokenURLKey = "url";
inline constexpr const char* kTokenSerializedKey = "serialized";
inline constexpr const char* kTokenNameKey = "name";
inline constexpr const char* kTokenFileIdKey = "fileid";

platform::Value tokenValue(FileToken& token);

void postShowActivity(const void* poster, const std::string& message);
void postHideActivity(const void* poster);
void postListUpdate(const void* poster);
void postStartPlayStream(const void* poster, FileToken& token);
// An information alert (tag 99999) with the title and "Dismiss" through the string table.
void showAccountAlert(const std::string& title, const std::string& message);

}  // namespace tandor
