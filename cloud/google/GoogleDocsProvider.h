#pragma once
// The list of one folder of the user's Google Docs account: sign-in on a web page, the folder's
// entries (folders first, each row keeping its place in the feed), delete, new folder, rename,
// download into a local folder with Google documents exported to OpenDocument, PowerPoint or PDF,
// upload, sign-out, and a document fetched to a temporary file for the player.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/shared/CloudAccountProvider.h"
#include "platform/cloud/GoogleDocsClient.h"
#include "platform/cloud/OAuth2SignInScreen.h"

namespace tandor {

class GoogleDocsProvider : public CloudAccountProvider, public std::enable_shared_from_this<GoogleDocsProvider> {
 public:
  static constexpr const char* kKeychainItem = "DocsSample: Google Docs";
  static constexpr const char* kStreamDefaultsKey = "gdocsstream";
  static constexpr const char* kInitialPage =
      "<html><body><div align=center>Loading sign-in page...</div></body></html>";
  // The build's installed-application client credentials.
  static constexpr const char* kClientId = "318604972215.apps.googleusercontent.com";
  static constexpr const char* kClientSecret = "Tq3vN8xKp2Lm7Rw4Hy9Bc5Fd";

  static std::shared_ptr<GoogleDocsProvider> init(const std::string& folderKey);

  std::vector<std::shared_ptr<ListItem>> getItems() override;
  void refresh() override;
  void deleteItemAtIndex(int index) override;
  void createFolder(const std::string& name) override;
  void renameItemAtIndex(const std::string& name, int index) override;
  void copyItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int) override;
  void uploadItemAtIndex(const std::string& path) override;
  void uploadFolder(const std::shared_ptr<IListProvider>& folder) override;
  void logoutRemoteProvider(const std::optional<std::string>& account) override;
  void decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) override;

  // Fetches the feed entry at the index to a temporary file for display, then announces it.
  void getStreamableURL(int entryIndex);
  void createFileWithName(const std::string& sourcePath, const std::string& newName);

  // The export format of a download by the resource id's kind; empty for none.
  static std::string exportFormatForResourceId(const std::string& resourceId);
  // Downloads into local folders still running, for every provider.
  static int pendingDownloads();

  const std::string& currentPath() const { return currentPath_; }
  bool refreshed() const { return refreshed_; }
  const std::shared_ptr<platform::OAuth2Session>& authorizer() const { return authorizer_; }
  const std::shared_ptr<platform::OAuth2SignInScreen>& signInScreen() const { return signInScreen_; }
  const std::optional<platform::GoogleDocsFeed>& docListFeed() const { return docListFeed_; }
  void fetchDocList();

 private:
  explicit GoogleDocsProvider(std::string folderKey) : currentPath_(std::move(folderKey)) {}
  void loadAuthorization();
  void storeAuthorization() const;
  void presentSignIn();
  void authFinished(const std::optional<platform::HttpError>& error);
  void updateUI();
  const platform::GoogleDocsEntry* entryAt(int index) const;
  const platform::GoogleDocsEntry* entryOfRow(int row) const;
  std::shared_ptr<ListItem> rowAt(int row) const;
  void uploadFileAtPath(const std::string& path);
  // Ends a new folder or a rename: the rows from the feed as it is, the notice hidden, then the
  // folder listed again, or the failure shown with `failureText`.
  platform::GoogleDocsClient::EntryCompletion listAgainWhenEdited(std::string failureText);
  void alert(const std::string& message);

  std::string currentPath_;
  std::optional<std::vector<std::shared_ptr<ListItem>>> fileList_;
  std::shared_ptr<platform::OAuth2Session> authorizer_;
  std::shared_ptr<platform::GoogleDocsClient> docsService_;
  std::optional<platform::GoogleDocsFeed> docListFeed_;
  std::shared_ptr<platform::CloudTask> streamingFetcher_;
  std::shared_ptr<platform::OAuth2SignInScreen> signInScreen_;
  std::optional<std::string> docNewFile_;
  bool refreshed_ = false;
  bool fetching_ = false;
};

}  // namespace tandor
