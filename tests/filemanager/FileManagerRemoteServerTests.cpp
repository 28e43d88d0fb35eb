/*
 * Feeds the answers of the remote server form to the file manager and checks what is saved. The
 * form's buttons call back into createRemoteServerResult, which gets the pressed button, stores a
 * server on OK and closes the popover. Each case needs a visible popover and a form already handed
 * to the manager. Results are read both from the manager's list and from the file in Documents.
 */
#include <gtest/gtest.h>

#include "cloud/network/RemoteServerConfig.h"
#include "tests/filemanager/FileManagerFixture.h"

namespace tandor {
namespace {

class FileManagerRemoteServerTest : public testing::FileManagerFixture {
 protected:
  // The callback holds the manager weakly: the manager is handed this form, and a shared pointer
  // in the callback could make the two keep each other alive. The view is asked for here so that
  // fields and buttons exist when the test uses them.
  std::shared_ptr<RemoteServerConfig> makeForm() {
    std::weak_ptr<FileManager> weak = manager;
    auto form = std::make_shared<RemoteServerConfig>(RemoteServerConfig::kNibName, 3, "files.example", "/pub", "anna",
                                                     "secret", [weak](platform::Button* sender) {
                                                       if (auto self = weak.lock())
                                                         self->createRemoteServerResult(sender);
                                                     });
    manager->setRemoteServerConfig(form);
    form->view();
    return form;
  }
  // Builds a new provider from the file on each call, so it sees only what was saved.
  std::vector<std::shared_ptr<RemoteSource>> savedServers() const {
    return RemoteSourceProvider::createRemoteSource((documents / RemoteSourceProvider::kFileName).string())->sources();
  }
};

TEST_F(FileManagerRemoteServerTest, TheFormsAnswerSavesOnlyFromOkAndAlwaysClosesThePopover) {
  showFileManager();
  manager->showTab(FileManager::kTabNetwork);
  enum class Answer { Ok, Cancel, OkWithoutLoadedForm };
  const struct {
    const char* name;
    Answer answer;
    // This is a running total: OK brings it to 1, and the two later cases must leave it there.
    std::size_t savedAfter;
  } cases[] = {
      {"OK", Answer::Ok, 1},
      {"Cancel", Answer::Cancel, 1},
      {"OK once the form lost its view", Answer::OkWithoutLoadedForm, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Any popover the file manager shows stands for the one holding the form.
    manager->addToPlaylist(*manager->player()->addToPlaylistButton());
    ASSERT_TRUE(manager->tempPopover()->isPopoverVisible());
    auto form = makeForm();
    EXPECT_EQ(form->serverName()->text(), "files.example");
    EXPECT_EQ(form->password()->text(), "secret");
    form->userName()->setText("ben");  // what the fields hold on OK counts, not what they started with
    switch (c.answer) {
      case Answer::Ok: form->okayButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside); break;
      case Answer::Cancel:
        form->cancelButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        break;
      case Answer::OkWithoutLoadedForm: {
        platform::Button sender;
        // The memory warning makes the form drop its view, so there is no button left to press.
        // The handler is called directly with a plain button, and must close the popover without
        // saving.
        form->didReceiveMemoryWarning();
        ASSERT_FALSE(form->isViewLoaded());
        manager->createRemoteServerResult(&sender);
        break;
      }
    }
    EXPECT_FALSE(manager->tempPopover()->isPopoverVisible());
    EXPECT_EQ(manager->remoteSources()->sources().size(), c.savedAfter);
    EXPECT_EQ(savedServers().size(), c.savedAfter);
  }

  const auto servers = savedServers();  // kept: the entries live only as long as the list
  // The at() call throws on an empty list, so a lost entry fails the test instead of reading past
  // the end.
  const auto& saved = *servers.at(0);
  EXPECT_EQ(saved.description, "files.example");
  EXPECT_EQ(saved.server, "files.example");
  EXPECT_EQ(saved.path, "/pub");
  EXPECT_EQ(saved.loginName, "ben");
  EXPECT_EQ(saved.password, "secret");
  EXPECT_EQ(saved.sourceType, 0);  // the kind chosen in the form, not the one it was made with
}

}  // namespace
}  // namespace tandor
