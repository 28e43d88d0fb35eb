// A session that the server's own bytes end while they are still being read, on either engine:
// the browser screen lets go of the session view in answer from inside that read, and the
// transport must outlive it (the sanitizer build sees any use of it after its release).
#include "session/framebuffer/UIFlashViewBrowser.h"
#include "session/wire/SessionDefaultsKeys.h"
#include "tests/browser/session/FlashSessionFixture.h"

using namespace tandor;
using namespace sessiontests;

namespace {

struct MalformedStream {
  const char* name;
  long engine;  // QuilmFlashEngineV2
  peers::ServerScript script;
};

std::vector<MalformedStream> malformedStreams() {
  return {
      // The framebuffer stream's 8 bytes of server init, then the unknown message type 4.
      {"framebuffer engine, unknown message type", 0,
       peers::ServerScript().packet(1, std::string(8, '\0') + std::string(1, '\x04'))},
      // The framebuffer engine's packet of channel 0.
      {"framebuffer engine, packet error", 0, peers::ServerScript().raw(std::string("\x00\x00\x01x", 4))},
      {"newer engine, packet error", 3, peers::ServerScript().raw(std::string("\x00\x00\x01x", 4))},
  };
}

}  // namespace

TEST_F(FlashSessionTest, AMalformedStreamEndsTheSessionFromInsideItsReadWithoutUsingTheReleasedTransport) {
  serve("127.0.23.40");
  openOnHome();
  std::size_t sessions = 0;
  for (const auto& stream : malformedStreams()) {
    SCOPED_TRACE(stream.name);
    defaults().setInteger(QuilmFlashEngineV2, stream.engine);
    browser->startFlashSession();
    ASSERT_NE(browser->theView(), nullptr);
    EXPECT_EQ(dynamic_cast<UIFlashViewBrowser*>(browser->theView().get()) != nullptr, stream.engine == 0);
    std::weak_ptr<platform::View> view = browser->theView();
    ASSERT_TRUE(runUntil([&] { return renderer->sessions().size() > sessions && renderer->sessions().back().header; }));
    ++sessions;
    renderer->play(stream.script);
    ASSERT_TRUE(runUntil([&] { return browser->theView() == nullptr; }));
    ASSERT_TRUE(runUntil([&] { return view.expired(); })) << "the ended view is released";
    EXPECT_TRUE(runUntil([&] { return renderer->sessions().back().closedByPeer; })) << "the socket is closed";
  }
}
