#include <gtest/gtest.h>

#include "cloud/dropbox/DropboxProvider.h"
#include "platform/foundation/RunLoop.h"
#include "tests/filemanager/FileManagerFixture.h"
#include "tests/peers/DropboxService.h"
#include "tests/support/Patience.h"

namespace tandor {
namespace {

class FileManagerAccountTest : public testing::FileManagerFixture {};

TEST_F(FileManagerAccountTest, ADropboxFileRowPlaysItsStreamableAddressInThePlayerTab) {
  peers::DropboxService service;
  service.addFile("/song.mp3", "music");
  auto& session = platform::DropboxSession::shared();
  platform::DropboxSession::setHosts({service.base(), service.base(), service.base()});
  auto account = DropboxProvider::init("/");
  account->getItems();
  // The session must be linked before the second getItems call, which then has an account to list.
  ASSERT_TRUE(session.handleOpenURL(service.linkCallback(session.connectURL())));
  account->getItems();
  auto& loop = platform::RunLoop::main();
  ASSERT_TRUE(loop.runUntil([&] { return !account->getItems().empty(); }, testsupport::kPatience));

  showFileManager();
  manager->showTab(FileManager::kTabDocuments);
  manager->itemSelectedFromController(account->getItems()[0], *manager->fileList());
  EXPECT_EQ(selectedTag(), FileManager::kTabPlayer);
  // The root's entries are asked for by "//<title>", which reaches the service as "/<title>".
  const std::string address = service.base() + "/media/song.mp3";
  ASSERT_TRUE(loop.runUntil([&] { return manager->player()->currentFileToPlay() == address; }, testsupport::kPatience));
  auto lines = service.requestLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "POST /1/media/dropbox/song.mp3"), lines.end());
  // The session is shared by the whole process; left linked, it would carry this account into
  // later tests.
  session.unlinkAll();
}

}  // namespace
}  // namespace tandor
