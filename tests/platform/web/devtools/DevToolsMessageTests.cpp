#include <gtest/gtest.h>

#include "platform/web/devtools/DevToolsMessage.h"

namespace platform::devtools {
namespace {

TEST(DevToolsMessage, ParsesAnswersErrorsAndEvents) {
  auto answer = parseMessage(R"({"id":7,"result":{"value":1},"sessionId":"S"})");
  ASSERT_TRUE(answer.message);
  EXPECT_TRUE(answer.message->isAnswer());
  EXPECT_EQ(answer.message->id, 7);
  EXPECT_EQ(answer.message->result["value"], 1);
  EXPECT_EQ(answer.message->sessionId, "S");
  EXPECT_FALSE(answer.message->error);

  auto error = parseMessage(R"({"id":8,"error":{"code":-32000,"message":"No target"}})");
  ASSERT_TRUE(error.message && error.message->error);
  EXPECT_EQ(error.message->error->code, -32000);
  EXPECT_EQ(error.message->error->message, "No target");

  auto event = parseMessage(R"({"method":"Page.loadEventFired","params":{"timestamp":3}})");
  ASSERT_TRUE(event.message);
  EXPECT_TRUE(event.message->isEvent());
  EXPECT_EQ(event.message->method, "Page.loadEventFired");
  EXPECT_EQ(event.message->sessionId, "");
}

TEST(DevToolsMessage, AnswersAnErrorForWhatIsNotAMessage) {
  for (const char* text : {"", "not json", "[1,2]", "42", R"({"params":{}})", R"({"id":"x"})", R"({"method":""})",
                           R"({"id":1.5})", "{\"id\":1"}) {
    auto parsed = parseMessage(text);
    EXPECT_FALSE(parsed.message) << text;
    EXPECT_FALSE(parsed.error.empty()) << text;
  }
}

TEST(DevToolsMessage, CommandTextCarriesTheSessionOnlyWhenThereIsOne) {
  auto withSession = Json::parse(commandText(3, "Runtime.evaluate", {{"expression", "1"}}, "S1"));
  EXPECT_EQ(withSession["id"], 3);
  EXPECT_EQ(withSession["method"], "Runtime.evaluate");
  EXPECT_EQ(withSession["params"]["expression"], "1");
  EXPECT_EQ(withSession["sessionId"], "S1");
  auto browser = Json::parse(commandText(4, "Browser.getVersion", Json(), ""));
  EXPECT_FALSE(browser.contains("sessionId"));
  EXPECT_TRUE(browser["params"].is_object());
  // Bytes that are not UTF-8 (from a page or a user) do not make the command fail.
  EXPECT_NO_THROW(Json::parse(commandText(5, "Input.insertText", {{"text", std::string("bad \xFF byte")}}, "")));
}

}  // namespace
}  // namespace platform::devtools
