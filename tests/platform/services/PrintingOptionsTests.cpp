// The print controller on the system's print service: the options shown for a job (on the
// tablet a popover from the job's rectangle), what they say when the print service knows no
// printer, the pages a person may ask for, and a job the print service refuses. No test needs a
// print service: each points the print client at a loopback port where nothing listens.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/services/CupsPrinting.h"
#include "platform/services/PageRanges.h"
#include "platform/services/PrintDocument.h"
#include "platform/services/PrintOptionsController.h"
#include "platform/services/PrintService.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Window.h"
#include "tests/support/Patience.h"

namespace {

using namespace platform;

// A loopback port that was free a moment ago: no print service answers there.
int closedLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // The port stays zero from the braces, which asks the kernel to pick any free one; getsockname
  // below then tells which it took.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  // The socket never listened, so once it is closed a connection to this port is refused instead
  // of being left to wait.
  close(s);
  return ntohs(address.sin_port);
}

class PrintingOptionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string server = "127.0.0.1:" + std::to_string(closedLoopbackPort());
    // CUPS reads its server's address from this variable. The final 1 replaces a value already in
    // the environment, so a print server set up on the machine is not asked. It stays set after
    // the suite ends.
    setenv("CUPS_SERVER", server.c_str(), 1);
  }
  void SetUp() override {
    Device::setIdiom(UserInterfaceIdiom::Pad);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(parent);
  }
  void TearDown() override {
    Device::setIdiom(idiom);
    // The print service and the alerts belong to the whole process, so options or alerts left up
    // here would be met by the next test.
    PrintService::shared().clear();
    for (const auto& alert : AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(-1, false);
  }
  // The job each fixture test presents. Long-edge duplex and the page range are both asked for, so
  // that the duplex switch is on and the pages field exists.
  PrintJob pageJob() {
    PrintJob job;
    job.info = {PrintOutputType::General, "Receipt", PrintDuplex::LongEdge};
    job.showsPageRange = true;
    job.renderedView = page;
    job.presentation = PrintPresentation::Popover;
    job.popoverParentView = parent;
    job.popoverRect = Rect(600, 18, 25, 25);
    return job;
  }

  // Read while the fixture is constructed, before SetUp switches to the tablet, so that TearDown
  // can put the earlier idiom back.
  UserInterfaceIdiom idiom = Device::idiom();
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 768, 1024));
  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  std::shared_ptr<View> parent = std::make_shared<View>(Rect(0, 0, 768, 1024));
  std::shared_ptr<View> page = std::make_shared<View>(Rect(0, 0, 300, 400));
};

TEST_F(PrintingOptionsTest, WithoutAPrinterTheOptionsStillShowAndSaySo) {
  PrintService::shared().present(pageJob());
  auto options = PrintService::shared().shownOptions();
  ASSERT_TRUE(options);
  auto popovers = PopoverController::visiblePopovers();
  ASSERT_EQ(popovers.size(), 1u);
  EXPECT_EQ(popovers.back()->anchorRect().origin, (Point{600, 18}));
  EXPECT_EQ(popovers.back()->contentViewController(), options);
  EXPECT_TRUE(options->duplexSwitch()->isOn());  // duplex on the long edge
  ASSERT_TRUE(options->pagesField());            // the page range is shown

  // The options show before the search for printers has ended. Only once it has does an empty list
  // mean that there are none, and not that none has come yet.
  ASSERT_TRUE(runUntil([&] { return !options->isLookingForPrinters(); }));
  EXPECT_TRUE(options->printers().empty());
  EXPECT_EQ(options->printerStatusLabel()->text(), localized("No printers found"));
  EXPECT_FALSE(options->printButton()->isEnabled());

  options->cancelSelected();
  // The list was taken before the cancel, so the popover can still be asked about after it has
  // closed.
  EXPECT_FALSE(popovers.back()->isPopoverVisible());
  EXPECT_EQ(PrintService::shared().shownOptions(), nullptr);
}

TEST_F(PrintingOptionsTest, PagesThatAreNoRangeAreRefusedBeforeAnythingIsSent) {
  PrintService::shared().present(pageJob());
  auto options = PrintService::shared().shownOptions();
  ASSERT_TRUE(options);
  // Printers are handed in directly, as the closed port can supply none. Office, at index 0, is
  // chosen without anyone picking it, and with that the print button is enabled.
  options->printersFound({{"Office", true}, {"Hall", false}});
  EXPECT_EQ(options->chosenPrinter(), 0);
  EXPECT_TRUE(options->printButton()->isEnabled());
  options->pagesField()->setText("5-2");
  options->printSelected();
  EXPECT_FALSE(options->errorLabel()->isHidden());
  EXPECT_EQ(PrintService::shared().shownOptions(), options);  // still open, nothing sent
}

TEST(PageRanges, TextBecomesThePrintServicesRanges) {
  struct Case {
    const char* text;
    std::optional<std::string> ranges;
  };
  // Three results are kept apart: blank text gives an empty string, valid text comes back without
  // its spaces, and anything else gives no value. So " 2 - 4 ,7-7" becomes "2-4,7-7", where 7-7 is
  // not shortened to 7. The last row is too large for a 32-bit int and must be refused, not
  // wrapped to some other page.
  const Case cases[] = {
      {"", ""},
      {"  ", ""},
      {"3", "3"},
      {"1-3, 5", "1-3,5"},
      {" 2 - 4 ,7-7", "2-4,7-7"},
      {"0", std::nullopt},
      {"5-2", std::nullopt},
      {"1,,2", std::nullopt},
      {"a", std::nullopt},
      {"-3", std::nullopt},
      {"1-", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pageRangesFromText(c.text), c.ranges) << '"' << c.text << '"';
}

TEST(PrintDocuments, AViewPrintsAsAPDFAndADataItemAsItIs) {
  PrintJob job;
  job.renderedView = std::make_shared<View>(Rect(0, 0, 200, 100));
  auto pdf = printDocumentOf(job);
  ASSERT_TRUE(pdf);
  EXPECT_TRUE(pdf->pdf);
  // Checked first, since the next line reads four bytes without looking at the size.
  ASSERT_GT(pdf->bytes.size(), 4u);
  EXPECT_EQ(std::string(pdf->bytes.begin(), pdf->bytes.begin() + 4), "%PDF");
  // The job still has its view, so this also shows that a data item goes before a view when both
  // are set.
  job.printingItem = Data{'a', 'b'};
  auto item = printDocumentOf(job);
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->pdf);
  EXPECT_EQ(item->bytes, (Data{'a', 'b'}));
  // With neither a view nor an item there is nothing to print, and no document comes back.
  EXPECT_FALSE(printDocumentOf(PrintJob{}));
}

// Without a print service the job is refused with the reason, which the options then show.
TEST_F(PrintingOptionsTest, AJobThePrintServiceRefusesIsToldInAnAlert) {
  // The refusal is first seen without any options: no positive job number, and a text that says
  // why.
  auto refused = cups::submit({"Office", "Receipt", "", true}, Data{'%', 'P', 'D', 'F'}, true);
  EXPECT_LE(refused.jobId, 0);
  EXPECT_FALSE(refused.error.empty());

  AlertView::clearShownAlerts();
  PrintService::shared().present(pageJob());
  auto options = PrintService::shared().shownOptions();
  ASSERT_TRUE(options);
  options->printersFound({{"Office", true}});
  options->printSelected();
  // Unlike with a bad page range, the options close as soon as the job is sent off. The refusal
  // comes later, through the run loop, and so needs an alert of its own.
  EXPECT_EQ(PrintService::shared().shownOptions(), nullptr);
  ASSERT_TRUE(runUntil([] { return !AlertView::visibleAlerts().empty(); }));
  // Only the opening words are looked for, because the reason after them comes from the print
  // system and can differ between machines.
  EXPECT_NE(AlertView::visibleAlerts().back()->message().find(localized("Printing failed: ")), std::string::npos);
}

}  // namespace
