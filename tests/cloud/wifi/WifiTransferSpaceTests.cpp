// Uploads onto a disk too small for them: a real small file system mounted on the Downloads
// folder. An upload that cannot fit is answered before its body is read, and one that fills the
// disk at its first failed write; the client never has to send what cannot be stored.
#include <boost/asio.hpp>

#include "tests/cloud/wifi/WifiTransferFixture.h"
#include "tests/support/SmallDisk.h"

namespace tandor::testing {

namespace fs = std::filesystem;

namespace {

// Sends `head` and the first `bodyBytes` of a body of 'x', then reads what the server answers
// until it closes: a server that waited for the rest of the body would answer nothing.
std::string sendPartOfAnUpload(unsigned short port, const std::string& head, std::size_t bodyBytes) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  boost::asio::write(socket, boost::asio::buffer(head));
  boost::system::error_code ec;
  const std::string piece(64 << 10, 'x');
  for (std::size_t sent = 0; sent < bodyBytes && !ec; sent += piece.size()) {
    boost::asio::write(socket, boost::asio::buffer(piece.data(), std::min(piece.size(), bodyBytes - sent)), ec);
  }
  std::string response;
  boost::asio::read(socket, boost::asio::dynamic_buffer(response), ec);
  return response;
}

std::string rawUploadHead(const std::string& name, const std::string& lengthOrChunked, bool expectContinue) {
  return "POST /Downloads/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX_filename: " + name + "\r\n" + lengthOrChunked +
         (expectContinue ? "Expect: 100-continue\r\n" : "") + "\r\n";
}

}  // namespace

class WifiTransferSpaceTest : public WifiTransferTest {
 protected:
  void SetUp() override {
    WifiTransferTest::SetUp();
    if (!disk.mounted()) GTEST_SKIP() << disk.problem();
    start();
  }
  bool downloadsEmpty() const { return fs::is_empty(documents / "Downloads"); }

  testsupport::SmallDisk disk{documents / "Downloads", 1 << 20, 64};
};

TEST_F(WifiTransferSpaceTest, AnUploadAnnouncedLargerThanTheFreeSpaceIsRefusedBeforeItsBody) {
  struct Case {
    bool expectContinue;
    const char* status;
  } cases[] = {{false, "507"}, {true, "417"}};
  for (const auto& c : cases) {
    auto head = rawUploadHead("big.bin", "Content-Length: " + std::to_string(4 << 20) + "\r\n", c.expectContinue);
    auto response = sendPartOfAnUpload(WifiTransferProvider::listeningPort(), head, 0);
    ASSERT_GE(response.size(), 12u) << c.status;
    EXPECT_EQ(response.substr(9, 3), c.status) << response;
    EXPECT_EQ(response.find("100 Continue"), std::string::npos) << response;
    EXPECT_NE(response.find("not enough free space"), std::string::npos) << response;
    EXPECT_TRUE(downloadsEmpty());
  }
}

TEST_F(WifiTransferSpaceTest, AnUploadOfUnknownLengthStopsAtItsFirstFailedWrite) {
  // Chunks of 64 KiB: 2 MiB of them fill the disk, the rest is never sent.
  std::string head = rawUploadHead("big.bin", "Transfer-Encoding: chunked\r\n", false);
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), WifiTransferProvider::listeningPort()});
  boost::asio::write(socket, boost::asio::buffer(head));
  const std::string chunk = "10000\r\n" + std::string(64 << 10, 'x') + "\r\n";
  boost::system::error_code ec;
  for (int i = 0; i < 32 && !ec; ++i) boost::asio::write(socket, boost::asio::buffer(chunk), ec);
  std::string response;
  boost::asio::read(socket, boost::asio::dynamic_buffer(response), ec);
  ASSERT_GE(response.size(), 12u);
  EXPECT_EQ(response.substr(9, 3), "507") << response;
  EXPECT_NE(response.find("not enough free space"), std::string::npos) << response;
  EXPECT_TRUE(downloadsEmpty());
}

}  // namespace tandor::testing
