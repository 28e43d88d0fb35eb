#pragma once
// The list of one folder of the user's Box account: listing, delete (folders with their
// contents), new folder, rename, download into a local folder, upload, sign-out, and a file
// fetched to a temporary copy for the player. Sign-in comes up when the shared session reports
// that it holds no working authorization; its refresh token lives in the keychain.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/shared/CloudAccountProvider.h"
#include "platform/cloud/BoxClient.h"
#include "platform/cloud/OAuth2SignInScreen.h"
#include "platform/foundation/NotificationCenter.h"

namespace tandor {

class BoxProvider : public CloudAccountProvider, public std::enable_shared_from_this<BoxProvider> {
 public:
  static constexpr const char* kKeychainItem = "box_api_refresh_token";
  // The user default holding the previous display copy's path.
  static constexpr const char* kStreamDefaultsKey = "boxstream";
  // What sign-out leaves in the session, so that its next request needs a new sign-in.
  static constexpr const char* kSignedOutRefreshToken = "JGPMJUI_JBKQYNA_YXRHS";
  static constexpr const char* kSignedOutAccessToken = "GCCHYRR_IXQDCC_DDZDJ";
  // The build's client credentials.
  static constexpr const char* kClientId = "8c2f0d41b7a94e5d93f6a1c0e27b5d3f";
  static constexpr const char* kClientSecret = "Rz4Tq8Wm2Kx6Pv1Ln9Hc3Bd7Gs5Fy0Aj";

  // `folderKey`: "/" for the account's root, else a folder id.
  static std::shared_ptr<BoxProvider> init(const std::string& folderKey);
  ~BoxProvider() override;

  void refresh() override {}
  std::vector<std::shared_ptr<ListItem>> getItems() override;
  void deleteItemAtIndex(int index) override;
  void createFolder(const std::string& name) override;
  void renameItemAtIndex(const std::string& name, int index) override;
  void copyItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int) override;
  void uploadItemAtIndex(const std::string& path) override;
  void uploadFolder(const std::shared_ptr<IListProvider>& folder) override;
  void logoutRemoteProvider(const std::optional<std::string>& account) override;

  // Downloads the file at the collection index to a temporary copy, then announces it.
  void getStreamableURL(int index);
  // Uploads the source file into this folder under the new name.
  void createFileWithName(const std::string& sourcePath, const std::string& newName);

  // The session has no working authorization: the sign-in screen comes up (once per provider).
  void boxDidGetLoggedOut();
  // The session's refresh token goes into the keychain.
  void boxAPITokensDidRefresh();

  const std::string& currentPath() const { return currentPath_; }
  // The id sent to the service: the root "/" is "0".
  std::string folderId() const { return currentPath_ == "/" ? "0" : currentPath_; }
  bool isLoggingIn() const { return isLoggingIn_; }
  const std::string& currentStreamablePath() const { return currentStreamablePath_; }
  const std::shared_ptr<platform::OAuth2SignInScreen>& signInScreen() const { return signInScreen_; }

 private:
  explicit BoxProvider(std::string folderKey) : currentPath_(std::move(folderKey)) {}
  void observeSession();
  void getFoldersAsync();
  void folderRetrievalCallback(const std::optional<platform::BoxCollection>& collection);
  const platform::BoxItem* entryAt(int index) const;
  // Ends an operation: on failure the notice goes and the error is shown.
  std::function<void(const platform::CloudReply&)> listAgainWhenDone(bool hideOnSuccess);
  void alert(const std::string& message);

  std::string currentPath_;
  std::string currentStreamablePath_;
  std::optional<std::vector<std::shared_ptr<ListItem>>> fileList_;
  std::optional<platform::BoxCollection> folderModel_;
  bool isLoggingIn_ = false;
  bool listingRequested_ = false;  // a listing is on its way: getItems asks for no other
  std::shared_ptr<platform::OAuth2SignInScreen> signInScreen_;
  std::vector<platform::ObserverToken> observers_;
};

}  // namespace tandor
