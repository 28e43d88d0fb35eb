#pragma once
// A session view against the scripted rendering server on a loopback address: a fresh home, the
// session pointed at the server's free port, an active application, and a delegate that
// records what the session view reports and, as the browser screen does, hands every unhandled
// command back to the session view.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "session/UIRemoteViewBrowser.h"
#include "tests/peers/RenderingServer.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace peers {
inline void PrintTo(const ReceivedMessage& message, std::ostream* out) { *out << describe(message); }
}  // namespace peers

namespace sessiontest {

struct RecordingDelegate : tandor::RemoteConnectionDelegate {
  std::vector<std::string> commands;
  std::vector<std::string> reasons;
  int sessionsStarted = 0;
  void commandReceivedFromServer(tandor::RemoteConnection&, const tandor::ServerCommand& command) override {
    commands.push_back(command.line);
  }
  void connectionHasTerminatedWithReason(tandor::RemoteConnection&, const std::string& reason) override {
    reasons.push_back(reason);
  }
  void sessionStarted(tandor::RemoteConnection&) override { ++sessionsStarted; }
};

struct FixedTab : tandor::SessionTab {
  std::string address;
  explicit FixedTab(std::string a) : address(std::move(a)) {}
  std::string weburl() const override { return address; }
};

// The messages of the server's latest session, pings left out.
inline std::vector<peers::ReceivedMessage> messagesWithoutPings(const peers::RenderingServer& server) {
  auto sessions = server.sessions();
  if (sessions.empty()) return {};
  auto messages = sessions.back().messages;
  std::erase_if(messages, [](const peers::ReceivedMessage& m) { return m.type == 10; });
  return messages;
}

inline std::vector<std::string> commandsSent(const peers::RenderingServer& server) {
  std::vector<std::string> texts;
  for (const auto& m : messagesWithoutPings(server)) {
    if (m.type == 11) texts.push_back(m.data);
  }
  return texts;
}

inline bool sent(const peers::RenderingServer& server, const std::string& command) {
  auto texts = commandsSent(server);
  return std::find(texts.begin(), texts.end(), command) != texts.end();
}

class SessionViewTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::standard().setInteger("QuilmPortValue", 7);
    platform::Application::shared().launch();
  }
  void TearDown() override {
    // Alerts are global: one a test leaves open would count among the next test's alerts.
    for (const auto& alert : platform::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(-1, false);
    view.reset();
    platform::RunLoop::main().poll();
  }
  std::shared_ptr<tandor::UIRemoteViewBrowser> makeView(platform::Rect frame = {0, 0, 1024, 768}) {
    view = std::make_shared<tandor::UIRemoteViewBrowser>(frame);
    view->setDelegate(&delegate);
    return view;
  }
  void startAgainst(const peers::RenderingServer& server) { view->start({{"h", server.address()}, {"appid", "test"}}); }

  testsupport::TempHome home;
  RecordingDelegate delegate;
  std::shared_ptr<tandor::UIRemoteViewBrowser> view;
};

}  // namespace sessiontest
